#include "ui/menus.h"

#include <array>
#include <cstddef>

#include "ui/screen_context.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr ItemTable<44, 8> MAIN_ITEMS({
    "F1    DISPLAY/MODIFY DISK PARAMETERS",
    "F2    ENTER BAD TRACK DATA",
    "F3    LOAD PARAM/BAD TRACK/ERROR LOG FILES",
    "F4    SAVE PARAM/BAD TRACK/ERROR LOG FILES",
    "F5    FORMAT/PERFORM TEST",
    "F6    DISPLAY RESULTS",
    "F7    PARK HEADS",
    "F8    QUIT",
});

constexpr ItemTable<20, 3> BAD_TRACK_ITEMS({
    "F1    ENTER DATA",
    "F2    CLEAR VALUES",
    "F3    ADD DATA",
});

constexpr ItemTable<30, 4> DATA_FILE_ITEMS({
    "F1   BAD TRACK DATA",
    "F2   DRIVE PARAMETER DATA",
    "F3   ERROR LOG DATA",
    "F4   DISPLAY/CHANGE FILENAME",
});

constexpr std::string_view DATA_FILE_PROMPT =
    "\x18\x19 to scan.  F1-F4 or RET to select option.  ESC-exit.  H-help.$";

}  // namespace

const MenuLayout MAIN_MENU{
    MAIN_ITEMS.view(), 44, 7, 9, 12, 7, true, "MAIN MENU$", 5, 30,
    "\x18\x19 to scan.  F1-F8 or RET to select an option.  H-help.$", 7, 0, 0, {}};

const MenuLayout BAD_TRACK_MENU{
    BAD_TRACK_ITEMS.view(), 20, 2, 3, 22, 2, false, "ENTER BAD TRACK DATA$", 0, 22,
    "\x18\x19 to scan.  F1-F3 or RET to select option.  ESC-exit.  H-help.$", 6, 2, 0, {}};

const MenuLayout LOAD_MENU{DATA_FILE_ITEMS.view(), 30, 3, 9, 20, 3, false,
                           "LOAD DATA FILES$", 5, 25, DATA_FILE_PROMPT, 6, 3, 0, {}};

const MenuLayout SAVE_MENU{DATA_FILE_ITEMS.view(), 30, 3, 9, 20, 3, false,
                           "SAVE DATA FILES$", 5, 25, DATA_FILE_PROMPT, 6, 4, 0, {}};

// No items; help shows section 6.
const MenuLayout RESULTS_MENU{{}, 0, 0, 0, 0, 0, false, {}, 0, 0, {}, 0, 6, 0, {}};

void setMenu(ScreenContext& s, const MenuLayout& layout) {
    MenuDefinition& menu = s.ui.menu;
    menu.itemTable = layout.itemTable;
    menu.itemStride = layout.itemStride;
    menu.lastItem = layout.lastItem;
    menu.firstRow = layout.firstRow;
    menu.itemColumn = layout.itemColumn;
    menu.selectLimit = layout.selectLimit;
    menu.isMainMenu = layout.isMainMenu;
    menu.boxExtraWidth = layout.boxExtraWidth;
    menu.sideLabels = layout.sideLabels;
    menu.helpSection = layout.helpSection;
    s.ui.screen.cursorColumn = layout.itemColumn;
}

void printMenuTitle(ScreenContext& s, const MenuLayout& layout) {
    s.ui.screen.cursorRow = layout.titleRow;
    s.ui.screen.cursorColumn = layout.titleColumn;
    setCursor(s);
    printString(s, layout.title, s.ui.colours.normalText);
}

void printMenuPrompt(ScreenContext& s, const MenuLayout& layout) {
    s.ui.screen.cursorRow = PROMPT_ROW;
    s.ui.screen.cursorColumn = layout.promptColumn;
    setCursor(s);
    printString(s, layout.prompt, s.ui.colours.normalText);
}

}  // namespace korvel
