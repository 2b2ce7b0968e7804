// The programs as a user installs them with `cmake --install` into a prefix of its own, and the
// files drive C: falls back on when it lacks them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"
#include "support/tmux_session.h"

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
    // The install runs in the constructor, and a failure does not throw here: it only shows in
    // result(). A test therefore asserts exit status 0 before it uses anything under prefix().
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
    // Runs the copy under the prefix, so this also shows that the program starts from where it was
    // installed.
    const ProcessResult version = runProcess({installed.prefix() + "/bin/korvel-machine", "--version"}, "");
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "korvel-machine 1.3d\n");
    for (const std::string page : {"korvel.1", "korvel-machine.1"}) {
        const std::string path = installed.prefix() + "/share/man/man1/" + page;
        // -ww: every warning groff has; a page that is right gives none.
        const ProcessResult checked = runProcess({"/usr/bin/env", "groff", "-man", "-ww", "-z", path}, "");
        EXPECT_EQ(checked.exitStatus, 0) << page;
        // groff can warn and still exit with 0, and -z holds back the formatted page, so any text
        // on either stream is a complaint.
        EXPECT_EQ(checked.standardError + checked.standardOutput, "") << page;
        // A fixed width keeps the page's wrapping independent of the terminal that runs the tests.
        const ProcessResult shown = runProcess({"/usr/bin/env", "man", "-l", path}, "", {"MANWIDTH=80"});
        EXPECT_EQ(shown.exitStatus, 0) << page << ": " << shown.standardError;
        // The newlines on both sides require the heading to stand alone at the left margin; the
        // word FILES inside a sentence does not count.
        for (const std::string section : {"SYNOPSIS", "EXIT STATUS", "EXAMPLES", "FILES"}) {
            EXPECT_NE(shown.standardOutput.find("\n" + section + "\n"), std::string::npos) << page << ": " << section;
        }
        // Every option and key-script token the program's own --help names, the page names too.
        const std::string program = installed.prefix() + "/bin/" + page.substr(0, page.size() - 2);
        const std::string help = runProcess({program, "--help"}, "").standardOutput;
        // With an empty help text the loop below would check no word at all and still pass.
        ASSERT_FALSE(help.empty()) << program;
        std::istringstream words(help);
        for (std::string word; words >> word;) {
            // Cuts the punctuation of a usage line: "--pace=N]" becomes "--pace". A word without
            // these characters stays whole, since find_first_of then gives npos; a word that
            // starts with one becomes empty, and the size test below drops it.
            word = word.substr(0, word.find_first_of("=,)|]"));
            while (!word.empty() && (word.front() == '[' || word.front() == '(')) word.erase(0, 1);
            // The size test comes first, so word[0] and back() are not reached on an empty word.
            // The last character must be a letter, which leaves out a bare "--". The cast is
            // needed because isalpha is undefined for negative values, such as a UTF-8 byte in a
            // signed char.
            const bool option = word.size() > 1 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word.back()));
            // A colon is not cut above, so a word such as "SNAP:N" is looked up in the page with
            // its suffix.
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
    // RET passes the title, H opens the help window and SNAP records it. The script then runs out,
    // which gives exit status 3 and a second screen.
    const KorvelRun run = runKorvelBinary(installed.prefix() + "/bin/korvel",
                                          {.machine = machine.path(), .keys = "RET \"H\" SNAP", .workingDirectory = driveC.path()});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_EQ(run.screens.size(), 2u) << run.screenError;
    EXPECT_EQ(run.screens[0].text(3, 50, 12), "ON-LINE HELP");
    EXPECT_TRUE(fs::is_empty(driveC.path())) << "the help text is shown there, not copied";
}

// The commands of a man page's EXAMPLES section, as the page prints them: the bold lines of its
// displays (indented with .RS, or unfilled with .nf), groff's escapes undone.
std::vector<std::string> examplesOf(const std::string& page) {
    std::ifstream in(page);
    std::vector<std::string> commands;
    bool inExamples = false;
    int displays = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".SH")) inExamples = line == ".SH EXAMPLES";
        if (line == ".RS" || line == ".nf") ++displays;
        if (line == ".RE" || line == ".fi") --displays;
        if (!inExamples || displays == 0 || !line.starts_with(".B ")) continue;
        std::string command = line.substr(3);
        for (const auto& [escape, character] : {std::pair{"\\-", "-"}, {"\\(aq", "'"}, {"\\(dq", "\""}, {"\\e", "\\"}}) {
            for (std::size_t at = command.find(escape); at != std::string::npos; at = command.find(escape, at + 1)) {
                command.replace(at, std::string(escape).size(), character);
            }
        }
        commands.push_back(command);
    }
    return commands;
}

// Runs a page's examples in order in one new directory, the installed programs first on PATH and
// the default machine's and config's places in it. A korvel that takes the terminal runs in tmux,
// where it is seen drawing its screen and quit with F8 (the title screen first passed with a key).
void runExamples(const Installation& installed, const std::string& page, const TemporaryDirectory& place) {
    const std::vector<std::string> examples = examplesOf(installed.prefix() + "/share/man/man1/" + page);
    ASSERT_FALSE(examples.empty()) << page;
    const char* path = std::getenv("PATH");
    const std::vector<std::string> environment = {"PATH=" + installed.prefix() + "/bin:" + (path ? path : "/usr/bin:/bin"),
                                                  "XDG_DATA_HOME=" + place.path() + "/data",
                                                  "XDG_CONFIG_HOME=" + place.path() + "/config"};
    for (const auto& example : examples) {
        SCOPED_TRACE(page + ": " + example);
        const bool terminal = (example == "korvel" || example.starts_with("korvel ")) && example.find("--headless") == std::string::npos;
        if (!terminal) {
            const ProcessResult run = runProcess({"/bin/sh", "-c", example}, place.path(), environment);
            EXPECT_EQ(run.exitStatus, 0) << run.standardError;
            continue;
        }
        std::string command = "cd " + shellQuoted(place.path()) + " && env";
        for (const auto& variable : environment) command += " " + shellQuoted(variable);
        command += " LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 " + example + "; echo \"ended $?\"; exec sleep 600";
        TmuxSession pane(command);
        const bool tail = example.find(" -- ") != std::string::npos;
        if (!tail) {
            ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
            pane.sendKeys({"Enter"});
        }
        ASSERT_TRUE(pane.waitForText("MAIN MENU")) << pane.capture();
        pane.sendKeys({"F8"});
        EXPECT_TRUE(pane.waitForText("ended 0")) << pane.capture();
    }
}

// Every example of the two man pages works as printed, in the order printed.
TEST(Installed, EveryManPageExampleWorksAsPrinted) {
    const Installation installed;
    ASSERT_EQ(installed.result().exitStatus, 0) << installed.result().standardError;
    {
        TemporaryDirectory place;
        runExamples(installed, "korvel.1", place);
        // The headless run typed the big drive's geometry and saved it; lp tst brought it back.
        const auto screens = host::parseScreenRecords(place.read("out.txt"));
        ASSERT_TRUE(screens && !screens->empty());
        EXPECT_EQ((*screens)[0].text(13, 35, 5), "1024 ");
        EXPECT_EQ((*screens)[0].text(14, 22, 3), "16 ");
        EXPECT_TRUE(fs::exists(place.path() + "/TST.DPR"));
        EXPECT_TRUE(fs::exists(place.path() + "/data/korvel/machine/machine.txt")) << "korvel made the default machine";
    }
    TemporaryDirectory place;
    runExamples(installed, "korvel-machine.1", place);
    for (const std::string made : {"m/machine.txt", "big/machine.txt", "old/machine.txt", "disk.vhd", "disk.img", "VERIFY.ELG"}) {
        EXPECT_TRUE(fs::exists(place.path() + "/" + made)) << made;
    }
    EXPECT_NE(place.read("surface.svg").find("<svg"), std::string::npos);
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
    // Guards the replace below. If the text were not found, npos plus the length of line5 would
    // wrap round to a small offset, and the 3 would overwrite an unrelated character.
    ASSERT_NE(shipped.find(line5 + "7"), std::string::npos);
    std::string cyan = shipped;
    // One character replaces another, so the cyan file differs from the shipped one in this value
    // alone.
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
        // One screen from the SNAP on the title and one from the end of the script. A wrong count
        // ends the whole test, not just this case, because the lines below index screens[0].
        ASSERT_EQ(run.screens.size(), 2u) << run.standardError << run.screenError;
        EXPECT_EQ(run.screens[0].text(3, 31, 6), "KORVEL");
        EXPECT_EQ(run.screens[0].attribute(3, 31), c.titleText);
    }
    // Checked after all the cases: the runs that fell back on another config.txt left no copy of
    // it in drive C:.
    EXPECT_TRUE(fs::is_empty(place.path() + "/empty"));
}

}  // namespace
}  // namespace korvel
