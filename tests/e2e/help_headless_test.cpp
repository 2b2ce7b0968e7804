// The shipped help text in the built program, headless.
#include <gtest/gtest.h>

#include <string>

#include "help/shipped_help.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {


// The line after a marker line of the main menu's section.
std::string lineAfterMarker(const std::string& help, const std::string& marker) {
    // Matching the line end as well keeps "@@3" from matching a longer marker such as "@@30".
    const std::size_t at = help.find(marker + "\r\n");
    if (at == std::string::npos) return {};
    // Skips the marker and its two line-end characters: for "@@3" the text starts 5 past the
    // match.
    const std::size_t start = at + marker.size() + 2;
    // With no further line end, the count wraps to a huge value and substr stops at the end of the
    // help text.
    return help.substr(start, help.find("\r\n", start) - start);
}

TEST(HelpHeadless, HelpOnTheMainMenuOpensAtTheHighlightedItem) {
    const std::string help = shippedHelp();
    TemporaryMachine machine;
    TemporaryDirectory driveC;
    driveC.write("hlpa.txt", help);
    // Two DOWN keys move the highlight from F1 to F3, hence marker "@@3" below. The keys end
    // without F8, so the expected exit status is 3, not 0.
    const KorvelRun run = runKorvel(
        {.machine = machine.path(), .keys = "RET DOWN DOWN \"H\" SNAP ESC SNAP", .workingDirectory = driveC.path()});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_GE(run.screens.size(), 2u) << run.screenError;
    const host::ScreenRecord& window = run.screens[0];
    EXPECT_EQ(window.text(3, 50, 12), "ON-LINE HELP");
    const std::string expected = lineAfterMarker(help, "@@3");
    // An empty string would make the next comparison pass whatever the window shows.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(window.text(4, 40, static_cast<unsigned>(expected.size())), expected);
    // Escape gives the main menu back, F3 still highlighted.
    const host::ScreenRecord& menu = run.screens[1];
    EXPECT_EQ(menu.text(11, 12, 42), "F3    LOAD PARAM/BAD TRACK/ERROR LOG FILES");
    EXPECT_EQ(menu.attribute(11, 12), 0x47);  // the colour scheme's highlight
}

TEST(HelpHeadless, WithoutAHelpFileTheHelpKeyDoesNothing) {
    TemporaryMachine machine;
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET SNAP \"H\" SNAP"});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_GE(run.screens.size(), 2u) << run.screenError;
    // Compares the whole screens from before and after the key.
    EXPECT_EQ(run.screens[0], run.screens[1]);
    EXPECT_EQ(run.screens[1].text(5, 30, 9), "MAIN MENU");
}

}  // namespace
}  // namespace korvel
