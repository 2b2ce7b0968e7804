// The menu of every screen as the screen draws it: title, items and prompt line at their rows and
// columns, each text ended where its "$" stands.
#include <string>
#include <string_view>
#include <vector>

#include "drive/parameter_screen.h"
#include "engine/perform_test.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/ui_fixture.h"

namespace korvel {
namespace {

// One expected screen. The texts and positions are written out here rather than read from the
// layout, so a changed layout shows up as a mismatch. Rows and columns count from 0, which makes
// row 24 the last of the 25.
struct MenuCase {
    // A pointer, so that the help check can tell the main menu from the others by address.
    const MenuLayout* layout;
    // Has no effect in the MAIN_MENU case, where the help check expects section 0 whatever stands
    // here.
    MainMenuItem function;  // the main-menu function whose screen it is
    unsigned titleRow, titleColumn;
    std::string_view title;
    // Item i is expected at firstRow + i, so items fill consecutive rows: F14 of the parameter
    // menu, index 13, stands on row 4 + 13 = 17.
    unsigned firstRow, itemColumn;
    std::vector<std::string_view> items;
    unsigned promptColumn;
    std::string_view prompt;  // after the two arrow glyphs 18h 19h
};

// An empty subclass, which gives these tests a suite name of their own.
class Menus : public UiTest {};

// All cases run on the one machine the fixture builds, so whatever a screen leaves behind is still
// there for the next case.
TEST_F(Menus, EveryScreenShowsItsTitleItemsAndPrompt) {
    // Shared by the load and save menus, which differ in title and owning function but expect the
    // same items and prompt.
    const std::vector<std::string_view> dataFileItems{"F1   BAD TRACK DATA", "F2   DRIVE PARAMETER DATA",
                                                      "F3   ERROR LOG DATA", "F4   DISPLAY/CHANGE FILENAME"};
    const std::string_view dataFilePrompt = " to scan.  F1-F4 or RET to select option.  ESC-exit.  H-help.";
    const MenuCase cases[] = {
        {&MAIN_MENU, MainMenuItem::PARAMETERS, 5, 30, "MAIN MENU", 9, 12,
         {"F1    DISPLAY/MODIFY DISK PARAMETERS", "F2    ENTER BAD TRACK DATA",
          "F3    LOAD PARAM/BAD TRACK/ERROR LOG FILES", "F4    SAVE PARAM/BAD TRACK/ERROR LOG FILES",
          "F5    FORMAT/PERFORM TEST", "F6    DISPLAY RESULTS", "F7    PARK HEADS", "F8    QUIT"},
         7, " to scan.  F1-F8 or RET to select an option.  H-help."},
        {&PARAMETER_MENU, MainMenuItem::PARAMETERS, 1, 26, "DISPLAY/MODIFY PARAMETERS", 4, 7,
         {"F1  DRIVE NO. :", "F2  RETRIES :", "F3  ECC RETRIES :", "F4  SECTORS/TRACK :", "F5  WEDGE SWITCH :",
          "F6  NUMBER OF FORMATS :", "F7  NUMBER OF VERIFIES/FORMAT :", "F8  INTERLEAVE :",
          "F9  STARTING CYLINDER (0-MX CYL-1) :", "F10 MAX NO. OF CYLINDERS :", "F11 MAX HEAD :",
          "F12 LANDING ZONE CYL :", "F13 START WRITE PRECOMPENSATION AT CYL :", "F14 CURRENT TABLE NO. (1-15) :"},
         6, " or F1-F14 to scan. Alt-d to restore parms. ESC-exit.  H-help."},
        {&BAD_TRACK_MENU, MainMenuItem::BAD_TRACK_DATA, 0, 22, "ENTER BAD TRACK DATA", 3, 22,
         {"F1    ENTER DATA", "F2    CLEAR VALUES", "F3    ADD DATA"},
         6, " to scan.  F1-F3 or RET to select option.  ESC-exit.  H-help."},
        {&LOAD_MENU, MainMenuItem::LOAD_FILES, 5, 25, "LOAD DATA FILES", 9, 20, dataFileItems, 6, dataFilePrompt},
        {&SAVE_MENU, MainMenuItem::SAVE_FILES, 5, 25, "SAVE DATA FILES", 9, 20, dataFileItems, 6, dataFilePrompt},
        {&PERFORM_TEST_MENU, MainMenuItem::PERFORM_TEST, 0, 33, "PERFORM TEST", 4, 26,
         {"F1   NON-DEST. VERIFY", "F2   DEST. VERIFY", "F3   DEST. RD/WRT TEST", "F4   FORMAT DRIVE",
          "F5   FORMAT & R/W TEST"},
         3, " to scan. F1-F5 or RET to sel. option. Alt-b-clr trk. ESC-exit. H-help."},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu titled " << c.title);
        // Without this, longer text from the previous menu could stand in the cell after a shorter
        // one and fail the trailing blank check.
        clearScreen(p);
        // Has to come before drawMenu, which is passed no layout and can only draw the menu
        // selected in p. The title and prompt calls get theirs as an argument.
        setMenu(p, *c.layout);
        // Help shows the section of the main-menu function that owns the screen.
        EXPECT_EQ(p.ui.menu.helpSection, c.layout == &MAIN_MENU ? 0 : functionNumber(c.function) + 1);
        p.ui.menu.currentItem = 0;
        drawMenu(p);
        printMenuTitle(p, *c.layout);
        printMenuPrompt(p, *c.layout);

        // Each text is followed by a blank: nothing of its filler or of the next item shows.
        EXPECT_EQ(machine.text(c.titleRow, c.titleColumn, c.title.size() + 1), std::string(c.title) + " ");
        EXPECT_EQ(machine.attribute(c.titleRow, c.titleColumn), TEST_COLOURS.normalText);
        // lastItem is an index, not a count: the eight items of the main menu leave it at 7.
        EXPECT_EQ(p.ui.menu.lastItem + 1u, c.items.size());
        for (unsigned i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(machine.text(c.firstRow + i, c.itemColumn, c.items[i].size() + 1), std::string(c.items[i]) + " ")
                << "item " << i;
        }
        // The extra 3 cells are the two arrows and the closing blank. The PERFORM TEST prompt has
        // 71 characters from column 3, so 74 cells are read, up to column 76.
        EXPECT_EQ(machine.text(24, c.promptColumn, c.prompt.size() + 3), "\x18\x19" + std::string(c.prompt) + " ");
        EXPECT_EQ(machine.attribute(24, c.promptColumn), TEST_COLOURS.normalText);
    }
}

}  // namespace
}  // namespace korvel
