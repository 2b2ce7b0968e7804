/*
 * Holds the menu layouts as constants and loads or prints one on request. The item texts are
 * packed at compile time into fixed-stride tables, and each layout with items keeps a view of its
 * table beside the row, column and key limits. setMenu copies a layout into the shared record that
 * drawing and the selector read, while the title and prompt are printed straight from the layout.
 * All three functions write the shared cursorColumn, so the order in which a screen calls them
 * matters.
 */
#include "ui/menus.h"

#include <array>
#include <cstddef>

#include "core/program.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

// Item texts at a fixed stride, each ended by "$", the rest of its stride filled with 00h.
template <std::size_t Stride, std::size_t Count>
struct ItemTable {
    std::array<char, Stride * Count> bytes{};

    // A throw reached while a constexpr object is being built is a compile error, so an overlong
    // text stops the build. The test is >= because the "$" needs a cell too: a stride of 20 takes
    // at most 19 characters.
    explicit constexpr ItemTable(const std::array<std::string_view, Count>& texts) {
        for (std::size_t i = 0; i < Count; ++i) {
            if (texts[i].size() >= Stride) throw "an item text does not fit its stride";
            for (std::size_t j = 0; j < texts[i].size(); ++j) bytes[i * Stride + j] = texts[i][j];
            bytes[i * Stride + texts[i].size()] = '$';
        }
    }
    // The view points into this object, so the table must outlive every layout and menu record
    // that holds it; the tables below last for the whole program.
    constexpr std::string_view view() const { return {bytes.data(), bytes.size()}; }
};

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

// The order is fixed by the selector, which turns F-key n into item n - 1 and treats items 3 and 4
// (F4 and F5) as the rows with value labels.
constexpr ItemTable<44, 14> PARAMETER_ITEMS({
    "F1  DRIVE NO. :",
    "F2  RETRIES :",
    "F3  ECC RETRIES :",
    "F4  SECTORS/TRACK :",
    "F5  WEDGE SWITCH :",
    "F6  NUMBER OF FORMATS :",
    "F7  NUMBER OF VERIFIES/FORMAT :",
    "F8  INTERLEAVE :",
    "F9  STARTING CYLINDER (0-MX CYL-1) :",
    "F10 MAX NO. OF CYLINDERS :",
    "F11 MAX HEAD :",
    "F12 LANDING ZONE CYL :",
    "F13 START WRITE PRECOMPENSATION AT CYL :",
    "F14 CURRENT TABLE NO. (1-15) :",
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

constexpr ItemTable<25, 5> PERFORM_TEST_ITEMS({
    "F1   NON-DEST. VERIFY",
    "F2   DEST. VERIFY",
    "F3   DEST. RD/WRT TEST",
    "F4   FORMAT DRIVE",
    "F5   FORMAT & R/W TEST",
});

constexpr std::string_view DATA_FILE_PROMPT =
    "\x18\x19 to scan.  F1-F4 or RET to select option.  ESC-exit.  H-help.$";

}  // namespace

// The stride given here must equal the table's own, and lastItem is the item count less one: 8
// items give 7.
const MenuLayout MAIN_MENU{
    MAIN_ITEMS.view(), 44, 7, 9, 12, 7, true, "MAIN MENU$", 5, 30,
    "\x18\x19 to scan.  F1-F8 or RET to select an option.  H-help.$", 7};

// The selectLimit of 2 splits the items: RET acts on items 0 to 2, while reaching item 3 or above
// opens the entry line.
const MenuLayout PARAMETER_MENU{
    PARAMETER_ITEMS.view(), 44, 13, 4, 7, 2, false, "DISPLAY/MODIFY PARAMETERS$", 1, 26,
    "\x18\x19 or F1-F14 to scan. Alt-d to restore parms. ESC-exit.  H-help.$", 6};

const MenuLayout BAD_TRACK_MENU{
    BAD_TRACK_ITEMS.view(), 20, 2, 3, 22, 2, false, "ENTER BAD TRACK DATA$", 0, 22,
    "\x18\x19 to scan.  F1-F3 or RET to select option.  ESC-exit.  H-help.$", 6};

const MenuLayout LOAD_MENU{DATA_FILE_ITEMS.view(), 30, 3, 9, 20, 3, false,
                           "LOAD DATA FILES$", 5, 25, DATA_FILE_PROMPT, 6};

const MenuLayout SAVE_MENU{DATA_FILE_ITEMS.view(), 30, 3, 9, 20, 3, false,
                           "SAVE DATA FILES$", 5, 25, DATA_FILE_PROMPT, 6};

// The prompt's 73 characters start at column 3 and end at column 75; text reaching column 79 of
// row 24 would scroll the screen.
const MenuLayout PERFORM_TEST_MENU{
    PERFORM_TEST_ITEMS.view(), 25, 4, 4, 26, 4, false, "PERFORM TEST$", 0, 33,
    "\x18\x19 to scan. F1-F5 or RET to sel. option. Alt-b-clr trk. ESC-exit. H-help.$", 3};

const MenuLayout RESULTS_MENU{};

// The highlight survives a change of menu unless the caller resets currentItem. If 7 is left over
// for a menu whose lastItem is 2, no item is drawn highlighted, Down goes to item 0 and Up to item
// 2.
void setMenu(Program& p, const MenuLayout& layout) {
    MenuDefinition& menu = p.ui.menu;
    menu.itemTable = layout.itemTable;
    menu.itemStride = layout.itemStride;
    menu.lastItem = layout.lastItem;
    menu.firstRow = layout.firstRow;
    menu.itemColumn = layout.itemColumn;
    menu.selectLimit = layout.selectLimit;
    menu.isMainMenu = layout.isMainMenu;
    // drawMenu and runSelector take the item column from cursorColumn and overwrite
    // menu.itemColumn with it.
    p.ui.screen.cursorColumn = layout.itemColumn;
}

// Leaves cursorColumn at the title's column. Called between setMenu and drawMenu, it would make
// the main menu's items start at column 30 instead of 12 unless cursorColumn is set again.
void printMenuTitle(Program& p, const MenuLayout& layout) {
    p.ui.screen.cursorRow = layout.titleRow;
    p.ui.screen.cursorColumn = layout.titleColumn;
    setCursor(p);
    printString(p, layout.title, p.ui.colours.normalText);
}

void printMenuPrompt(Program& p, const MenuLayout& layout) {
    p.ui.screen.cursorRow = PROMPT_ROW;
    p.ui.screen.cursorColumn = layout.promptColumn;
    setCursor(p);
    printString(p, layout.prompt, p.ui.colours.normalText);
}

}  // namespace korvel
