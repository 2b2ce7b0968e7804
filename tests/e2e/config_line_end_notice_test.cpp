// A config.txt saved with a Linux editor's line ends (LF alone) is not read, as DOS text it is not:
// the program says so in one line on standard error as it ends, naming the file; any other
// config.txt, or none, gives no notice.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST(ConfigLineEnds, AFileOfLineFeedsAloneIsNamedOnExitAndADosTextFileIsNot) {
    std::ifstream sample(std::string(KORVEL_SOURCE_DIR) + "/share/config.txt", std::ios::binary);
    // The sample with interleave 5: a file that is read shows 5 on the parameter screen.
    const std::string dos = replaced(std::string(std::istreambuf_iterator<char>(sample), {}), "Interleave:2", "Interleave:5");
    ASSERT_NE(dos.find("Interleave:5\r\n"), std::string::npos);
    const std::string unix = replaced(dos, "\r\n", "\n");
    const struct {
        std::string what, ownConfig, userConfig;
        bool notice;
        std::string interleave;
    } cases[] = {
        {"LF on drive C:", unix, "", true, "2"},
        {"CR LF on drive C:", dos, "", false, "5"},
        {"the user's own with LF", "", unix, true, "2"},
        {"CR alone", replaced(dos, "\r\n", "\r"), "", false, "5"},  // read: a line's first byte taken for its LF
        {"one CR LF among LFs", replaced(unix, "Interleave:5\n", "Interleave:5\r\n"), "", false, "2"},
        {"none", "", "", false, "2"},
    };
    TemporaryMachine machine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory place;
        if (!c.ownConfig.empty()) place.write("c/config.txt", c.ownConfig);
        else place.write("c/empty.txt", "");
        const std::string userConfig = c.userConfig.empty() ? "" : place.write("xdg/korvel/config.txt", c.userConfig);
        const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET F1 SNAP ESC F8",
                                         .workingDirectory = place.path() + "/c",
                                         .environment = {"XDG_CONFIG_HOME=" + place.path() + "/xdg"}});
        EXPECT_EQ(run.exitStatus, 0) << run.standardError;
        ASSERT_FALSE(run.screens.empty()) << run.screenError;
        EXPECT_EQ(run.screens[0].text(11, 24, 2), c.interleave + " ");
        if (!c.notice) {
            EXPECT_EQ(run.standardError, "");
            continue;
        }
        const std::string file = c.ownConfig.empty() ? userConfig : place.path() + "/c/config.txt";
        EXPECT_EQ(run.standardError,
                  "korvel: " + file + ": its settings were not read: its lines end in LF alone, and config.txt's must end in CR LF\n");
    }
}

}  // namespace
}  // namespace korvel
