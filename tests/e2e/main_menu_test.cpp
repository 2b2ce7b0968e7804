// The built program's main menu, headless and in a real terminal: what it shows, and the keys
// that move and choose.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/korvel_process.h"
#include "support/screen_checks.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

constexpr std::array<const char*, 8> MAIN_MENU_ITEMS{
    "F1    DISPLAY/MODIFY DISK PARAMETERS", "F2    ENTER BAD TRACK DATA",
    "F3    LOAD PARAM/BAD TRACK/ERROR LOG FILES", "F4    SAVE PARAM/BAD TRACK/ERROR LOG FILES",
    "F5    FORMAT/PERFORM TEST", "F6    DISPLAY RESULTS", "F7    PARK HEADS", "F8    QUIT"};

TEST(MainMenuHeadless, ShowsItsItemsBoxAndPromptThenUpHighlightsQuitAndQuitEnds) {
    TemporaryMachine machine;
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET SNAP UP SNAP F8"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_GE(run.screens.size(), 2u) << run.screenError;

    const host::ScreenRecord& menu = run.screens[0];
    expectText(menu, 1, 5, "KORVEL,  AT Version 1.3d", 0x71);
    expectText(menu, 5, 30, "MAIN MENU", 0x71);
    for (unsigned i = 0; i < MAIN_MENU_ITEMS.size(); ++i) {
        expectText(menu, 9 + i, 12, MAIN_MENU_ITEMS[i], i == 0 ? 0x47 : 0x71);
    }
    const struct { unsigned row, column; const char* glyph; } corners[] = {
        {8, 10, "┌"}, {8, 57, "┐"}, {17, 10, "└"}, {17, 57, "┘"}};
    for (const auto& corner : corners) {
        EXPECT_EQ(menu.text(corner.row, corner.column, 1), corner.glyph) << corner.row << "," << corner.column;
        EXPECT_EQ(menu.attribute(corner.row, corner.column), 0x17);
    }
    EXPECT_EQ(menu.text(24, 7, 2), "↑↓");
    expectText(menu, 24, 9, " to scan.  F1-F8 or RET to select an option.  H-help.", 0x71);
    EXPECT_EQ(menu.cursor.row, 9);
    EXPECT_EQ(menu.cursor.column, 12);

    const host::ScreenRecord& up = run.screens[1];
    expectText(up, 9, 12, MAIN_MENU_ITEMS[0], 0x71);
    expectText(up, 16, 12, MAIN_MENU_ITEMS[7], 0x47);
}

TEST(MainMenuTmux, ArrowsFunctionKeysAndEnterWorkInARealTerminal) {
    TemporaryMachine machine;
    KorvelInTmux korvel(machine.path());
    ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE."));
    korvel.pane().sendKeys({"Enter"});
    ASSERT_TRUE(korvel.pane().waitForText("MAIN MENU"));
    // F2 opens the bad-track screen; Escape leaves it for the menu again.
    korvel.pane().sendKeys({"F2"});
    ASSERT_TRUE(korvel.pane().waitForText("ENTER BAD TRACK DATA"));
    korvel.pane().sendKeys({"Escape"});
    ASSERT_TRUE(korvel.pane().waitForText("MAIN MENU"));
    // From F2, Down and Up again, then Up twice wraps past F1 to F8 (QUIT); Enter runs it.
    korvel.pane().sendKeys({"Down", "Up", "Up", "Up", "Enter"});
    EXPECT_EQ(korvel.exitStatus(), 0);
}

}  // namespace
}  // namespace korvel
