// The programs as a user installs them with `cmake --install` into a prefix of its own, and the
// files drive C: falls back on when it lacks them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// What an installation holds, relative to its prefix.
const std::vector<std::string> INSTALLED_FILES = {
    "bin/korvel",
    "bin/korvel-machine",
    "share/korvel/hlpa.txt",
    "share/korvel/config.txt",
    "share/korvel/verify.cmd",
    "share/korvel/prepare.cmd",
    "share/man/man1/korvel.1",
    "share/man/man1/korvel-machine.1",
    "share/doc/korvel/README.md",
};

// `cmake --install` of this build into a new prefix.
class Installation {
public:
    Installation() {
        result_ = runProcess({"/usr/bin/env", "cmake", "--install", KORVEL_BUILD_DIR, "--prefix", prefix()}, place_.path());
    }
    std::string prefix() const { return place_.path() + "/prefix"; }
    const ProcessResult& result() const { return result_; }

private:
    TemporaryDirectory place_;
    ProcessResult result_;
};

TEST(Installed, InstallPutsTheProgramsTheirDataTheManPagesAndTheReadme) {
    const Installation installed;
    ASSERT_EQ(installed.result().exitStatus, 0) << installed.result().standardError;
    for (const auto& file : INSTALLED_FILES) EXPECT_TRUE(fs::is_regular_file(installed.prefix() + "/" + file)) << file;
    const ProcessResult version = runProcess({installed.prefix() + "/bin/korvel-machine", "--version"}, "");
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "korvel-machine 1.3d\n");
    for (const std::string page : {"korvel.1", "korvel-machine.1"}) {
        const std::string path = installed.prefix() + "/share/man/man1/" + page;
        // -ww: every warning groff has; a page that is right gives none.
        const ProcessResult checked = runProcess({"/usr/bin/env", "groff", "-man", "-ww", "-z", path}, "");
        EXPECT_EQ(checked.exitStatus, 0) << page;
        EXPECT_EQ(checked.standardError + checked.standardOutput, "") << page;
        const ProcessResult shown = runProcess({"/usr/bin/env", "man", "-l", path}, "", {"MANWIDTH=80"});
        EXPECT_EQ(shown.exitStatus, 0) << page << ": " << shown.standardError;
        for (const std::string section : {"SYNOPSIS", "EXIT STATUS", "EXAMPLES", "FILES"}) {
            EXPECT_NE(shown.standardOutput.find("\n" + section + "\n"), std::string::npos) << page << ": " << section;
        }
        // Every option and key-script token the program's own --help names, the page names too.
        const std::string program = installed.prefix() + "/bin/" + page.substr(0, page.size() - 2);
        const std::string help = runProcess({program, "--help"}, "").standardOutput;
        ASSERT_FALSE(help.empty()) << program;
        std::istringstream words(help);
        for (std::string word; words >> word;) {
            word = word.substr(0, word.find_first_of("=,)|]"));
            while (!word.empty() && (word.front() == '[' || word.front() == '(')) word.erase(0, 1);
            const bool option = word.size() > 1 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word.back()));
            const bool token = word.starts_with("SNAP") || word.starts_with("BREAK");
            if (!option && !token) continue;
            EXPECT_NE(shown.standardOutput.find(word), std::string::npos) << page << ": " << word;
        }
    }
}

TEST(Installed, TheInstalledProgramShowsItsHelpTextInAnEmptyDirectory) {
    const Installation installed;
    ASSERT_EQ(installed.result().exitStatus, 0) << installed.result().standardError;
    TemporaryMachine machine;
    TemporaryDirectory driveC;  // empty
    const KorvelRun run = runKorvelBinary(installed.prefix() + "/bin/korvel",
                                          {.machine = machine.path(), .keys = "RET \"H\" SNAP", .workingDirectory = driveC.path()});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_EQ(run.screens.size(), 2u) << run.screenError;
    EXPECT_EQ(run.screens[0].text(3, 50, 12), "ON-LINE HELP");
    EXPECT_TRUE(fs::is_empty(driveC.path())) << "the help text is shown there, not copied";
}

// The installed prepare.cmd (il 3, np 1, ft) and verify.cmd (nt) run from any directory by their
// names; a command file of the directory's own wins. The parameter screen shows the interleave
// and verifies they leave, the results screen how many errors a run of theirs found.
TEST(Installed, DriveCShowsTheInstalledCommandFilesWhereItHasNone) {
    const Installation installed;
    ASSERT_EQ(installed.result().exitStatus, 0) << installed.result().standardError;
    const struct {
        std::string name, ownFile;
        std::string interleave, verifies, errors;
    } cases[] = {
        {"prepare", "", "3", "1", "THERE WERE 6 ERRORS DETECTED"},
        {"verify", "", "2", "2", "THERE WERE 6 ERRORS DETECTED"},
        {"prepare", "il 4\r\nnp 3\r\n", "4", "3", "THERE WERE 0 ERRORS DETECTED"},  // no run: the own file wins
        {"PREPARE", "il 5\r\n", "5", "2", "THERE WERE 0 ERRORS DETECTED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.ownFile);
        TemporaryMachine machine;
        TemporaryDirectory driveC;
        if (!c.ownFile.empty()) driveC.write("prepare.cmd", c.ownFile);
        const KorvelRun run = runKorvelBinary(installed.prefix() + "/bin/korvel",
                                              {.machine = machine.path(), .keys = "F1 SNAP ESC F6 SNAP", .tail = {"cf", c.name},
                                               .workingDirectory = driveC.path()});
        ASSERT_GE(run.screens.size(), 2u) << run.standardError << run.screenError;
        EXPECT_EQ(run.screens[0].text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
        EXPECT_EQ(run.screens[0].text(11, 24, 2), c.interleave + " ");
        EXPECT_EQ(run.screens[0].text(10, 39, 2), c.verifies + " ");
        std::string results;
        for (unsigned row = 0; row < 25; ++row) results += run.screens[1].row(row) + "\n";
        EXPECT_NE(results.find(c.errors), std::string::npos) << results;
        EXPECT_EQ(std::distance(fs::directory_iterator(driveC.path()), fs::directory_iterator()), c.ownFile.empty() ? 0 : 1)
            << "the installed file is run where it is, not copied";
    }
    for (const std::string file : {"prepare.cmd", "verify.cmd"}) {
        std::ifstream installedFile(installed.prefix() + "/share/korvel/" + file, std::ios::binary);
        std::ifstream shipped(std::string(KORVEL_SOURCE_DIR) + "/share/" + file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(installedFile), {}), std::string(std::istreambuf_iterator<char>(shipped), {}))
            << file << " is never changed";
    }
}

TEST(Installed, DriveCShowsTheUsersConfigWhereItHasNone) {
    // Line 5 of config.txt is the text background: 3 (cyan) in the user's file, 7 in the shipped one.
    std::ifstream sample(std::string(KORVEL_SOURCE_DIR) + "/share/config.txt", std::ios::binary);
    const std::string shipped(std::istreambuf_iterator<char>(sample), {});
    const std::string line5 = "Background of text, foreground of boxes:";
    ASSERT_NE(shipped.find(line5 + "7"), std::string::npos);
    std::string cyan = shipped;
    cyan.replace(cyan.find(line5 + "7") + line5.size(), 1, "3");
    TemporaryMachine machine;
    TemporaryDirectory place;
    place.write("xdg/korvel/config.txt", cyan);
    place.write("home/.config/korvel/config.txt", cyan);
    place.write("own/config.txt", shipped);
    fs::create_directory(place.path() + "/empty");
    const std::string xdg = "XDG_CONFIG_HOME=" + place.path() + "/xdg";
    const std::string home = "HOME=" + place.path() + "/home";
    const struct {
        std::string driveC;
        std::vector<std::string> environment;
        std::uint8_t titleText;
    } cases[] = {
        {"empty", {xdg}, 0x31},
        {"empty", {"XDG_CONFIG_HOME=", home}, 0x31},  // no XDG_CONFIG_HOME: ~/.config
        {"empty", {"XDG_CONFIG_HOME=relative", home}, 0x31},
        {"empty", {"XDG_CONFIG_HOME=" + place.path() + "/nowhere"}, 0x71},  // none: the built-in colours
        {"own", {xdg}, 0x71},  // drive C:'s own config.txt wins
    };
    for (const auto& c : cases) {
        const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "SNAP",
                                         .workingDirectory = place.path() + "/" + c.driveC, .environment = c.environment});
        SCOPED_TRACE(c.driveC + " " + c.environment[0]);
        ASSERT_EQ(run.screens.size(), 2u) << run.standardError << run.screenError;
        EXPECT_EQ(run.screens[0].text(3, 31, 6), "KORVEL");
        EXPECT_EQ(run.screens[0].attribute(3, 31), c.titleText);
    }
    EXPECT_TRUE(fs::is_empty(place.path() + "/empty"));
}

}  // namespace
}  // namespace korvel
