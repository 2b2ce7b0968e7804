/*
 * Runs the home screen as an endless loop: draw the menu, wait for a choice, run the chosen item,
 * draw again. The choice travels from menu.currentItem to core.activeFunction, which selects the
 * item to run and later puts the highlight back on it. The loop has no exit of its own; the
 * program ends through quitProgram.
 */
#include "core/main_menu.h"

#include "core/program.h"
#include "data/archive.h"
#include "data/bad_track_list.h"
#include "data/bad_track_screen.h"
#include "data/data_file_menus.h"
#include "data/drive_log.h"
#include "data/drive_switch.h"
#include "drive/drive_hot_keys.h"
#include "drive/drive_parameters.h"
#include "drive/head_parking.h"
#include "drive/parameter_screen.h"
#include "drive/parameter_tables.h"
#include "engine/perform_test.h"
#include "engine/results_display.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/screen_output.h"

namespace korvel {
namespace {

// Alt-S appends the screen to the archive.
AfterHotKey archiveKey(Program& p) {
    // appendArchive blanks its message rows and restores the cursor itself, so the menu needs no
    // redraw afterwards.
    appendArchive(p);
    return AfterHotKey::READ_ON;
}

constexpr HotKey MAIN_MENU_HOT_KEYS[] = {QUICK_TEST_KEY, {keys::ALT_S, archiveKey}, RESET_DRIVE_KEY};

void drawMainMenu(Program& p) {
    clearScreen(p);
    p.ui.screen.cursorRow = 1;
    p.ui.screen.cursorColumn = 5;
    setCursor(p);
    printString(p, "KORVEL,  AT Version " KORVEL_RELEASE "$", p.ui.colours.normalText);  // the release CMakeLists.txt sets

    setMenu(p, MAIN_MENU);
    p.ui.menu.currentItem = p.core.activeFunction;
    printMenuTitle(p, MAIN_MENU);
    p.ui.screen.cursorRow = MAIN_MENU.firstRow;
    p.ui.screen.cursorColumn = MAIN_MENU.itemColumn;
    drawMenu(p);
    printMenuPrompt(p, MAIN_MENU);

    p.ui.screen.cursorRow = static_cast<std::uint8_t>(MAIN_MENU.firstRow + p.core.activeFunction);
    setCursorToMenuColumn(p);
}

// Scans the menu until the selector hands back a choice (every return but a rescan is one).
void chooseItem(Program& p) {
    do {
        p.ui.screen.cursorColumn = MAIN_MENU.itemColumn;
        p.ui.menu.selectLimit = MAIN_MENU.selectLimit;
        runSelector(p, MAIN_MENU_KEYS);
    } while (p.ui.selectorResult.rescan);
    // For a direct choice the selector's key field holds the item number itself; otherwise
    // currentItem stays as the selector left it.
    if (p.ui.selectorResult.directChoice) p.ui.menu.currentItem = p.ui.selectorResult.key;
}

void runItem(Program& p, MainMenuItem item) {
    using enum MainMenuItem;
    switch (item) {
        case PARAMETERS: return runParameterScreen(p, PARAMETER_SCREEN_LOG_STEPS);
        case BAD_TRACK_DATA: return runBadTrackScreen(p);
        case LOAD_FILES:
            runLoadMenu(p);
            // Whatever the load menu did, the current drive's parameters are made active again.
            return makeParametersActive(p);
        case SAVE_FILES: return runSaveMenu(p);
        case PERFORM_TEST:
            p.commands.commandMode = false;
            return performTest(p);
        case DISPLAY_RESULTS:
            // Zeroing the item does not lose the main menu's place, because runMainMenu has
            // already saved it in activeFunction.
            p.ui.menu.currentItem = 0;
            return showResults(p);
        case PARK_HEADS: return parkHeads(p, p.core.fixedDriveCount);
        case QUIT: return quitProgram(p);
    }
}

}  // namespace

const SelectorKeys MAIN_MENU_KEYS{helpKey<Program>, MAIN_MENU_HOT_KEYS, nullptr, {}, nullptr, nullptr};

void runMainMenu(Program& p) {
    for (;;) {
        drawMainMenu(p);
        chooseItem(p);
        p.ui.menu.isMainMenu = false;
        // Screens reuse menu.currentItem for their own menus, so the choice must be saved before
        // the item runs. For example, the load menu sets it to 0, yet drawMainMenu still
        // highlights the load item afterwards.
        p.core.activeFunction = p.ui.menu.currentItem;
        runItem(p, static_cast<MainMenuItem>(p.core.activeFunction));
    }
}

void quitProgram(Program& p) {
    // The recount must come first: it sets the badTrackCount that the next test compares. With a
    // baseline of 5, a count of 5 is written back and a count of 4 is not, and a list that came
    // from a user file is not written at all.
    countBadTracks(p.data);
    if (p.data.badTrackCount >= p.data.logBaselineCount && !p.data.listFromUserFile) {
        writeBackDriveLog(p);
    }
    parkHeads(p, p.core.fixedDriveCount);

    // Each drive is re-initialised with its working type's values and both retries enabled.
    DriveParameters& parameters = p.drive.parameters;
    parameters.setRetriesDisabled(0);
    parameters.setEccRetriesDisabled(0);
    for (std::uint8_t drive = 0; drive < 2; ++drive) {
        // The drive is selected first because the two calls after it take no drive number and work
        // on the current one.
        parameters.setCurrentDrive(drive);
        loadRomParameters(p);
        makeParametersActive(p);
    }

    // Attribute 0x07 is light grey on black, so the screen is handed back to DOS in its usual
    // colours and not in the scheme's.
    p.ui.colours.blank = 0x07;
    clearScreen(p);
    useRomTables(p);
    p.platform.programSegment.terminate(0);
}

}  // namespace korvel
