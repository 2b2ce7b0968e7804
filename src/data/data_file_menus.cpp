#include "data/data_file_menus.h"

#include "data/data_files.h"
#include "data/file_name_screen.h"
#include "data/file_services.h"
#include "drive/drive_hot_keys.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

enum MenuItem : std::uint8_t { BAD_TRACK_DATA = 0, PARAMETER_DATA = 1, ERROR_LOG_DATA = 2, FILE_NAME = 3 };

enum class Direction : std::uint8_t { LOAD, SAVE };

void drawScreen(Program& p, const MenuLayout& layout) {
    clearScreen(p);
    printMenuTitle(p, layout);
    p.ui.menu.currentItem = BAD_TRACK_DATA;
    setMenu(p, layout);
    drawMenu(p);
    printMenuPrompt(p, layout);
}

void placeOnItem(Program& p, const MenuLayout& layout) {
    p.ui.screen.cursorRow = static_cast<std::uint8_t>(layout.firstRow + p.ui.menu.currentItem);
    p.ui.screen.cursorColumn = layout.itemColumn;
    setCursor(p);
}

// Row 15 from column 12 and row 16 from column 20: where the messages of the last choice stand.
void blankMessageArea(Program& p) {
    p.ui.screen.cursorRow = MESSAGE_ROW;
    p.ui.screen.cursorColumn = 12;
    setCursor(p);
    clearToLineEnd(p);
    p.ui.screen.cursorRow = MESSAGE_ROW + 1;
    p.ui.screen.cursorColumn = MESSAGE_COLUMN;
    setCursor(p);
    clearToLineEnd(p);
}

void runDataFileMenu(Program& p, Direction direction) {
    const MenuLayout& layout = direction == Direction::LOAD ? LOAD_MENU : SAVE_MENU;
    drawScreen(p, layout);
    for (;;) {
        placeOnItem(p, layout);
        runSelector(p, COMMON_SELECTOR_KEYS);
        if (p.ui.selectorResult.rescan) continue;
        if (p.ui.selectorResult.key == RESULT_ESCAPE) return;
        blankMessageArea(p);
        placeOnItem(p, layout);
        const std::uint8_t item = p.ui.menu.currentItem;
        if (item == FILE_NAME) {
            runFileNameScreen(p, p.data);
            drawScreen(p, layout);
            continue;
        }
        const auto kind = static_cast<FileKind>(item);
        const FileResult result =
            direction == Direction::LOAD ? loadDataFile(p, kind) : saveDataFile(p, kind);
        // A prompt or a cleared screen has used the whole screen: draw it again. The drive
        // log's own prompt (after a .DPR load or a .BTK save) does so too.
        if (result == FileResult::NEW_BAD_TRACK_FILE || result == FileResult::FAILED_SCREEN_CLEARED ||
            p.ui.selectorResult.screenDisturbed) {
            drawScreen(p, layout);
        }
    }
}

}  // namespace

void runLoadMenu(Program& p) { runDataFileMenu(p, Direction::LOAD); }

void runSaveMenu(Program& p) { runDataFileMenu(p, Direction::SAVE); }

}  // namespace korvel
