/*
 * Draws the parameter screen and keeps it in step with the working drive parameters.
 * runParameterScreen asks for the drive status, draws labels and values, and hands over to the
 * selector, whose quick-test and restore keys call refreshParameterScreen to redraw the values and
 * make them active. An item's index, 0 to 13, ties the parts together: it gives the row, the
 * label, the value column and the parameter read. If a drive log wrote over the screen, the loop
 * starts afresh.
 */
#include "drive/parameter_screen.h"

#include <array>
#include <string_view>

#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"
#include "platform/fixed_disk.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/screen_output.h"

namespace korvel {
namespace {

constexpr std::uint8_t PARAMETER_ITEM_COUNT = 14;
// Each value item clears its row from its value column through this column before writing.
constexpr std::uint8_t VALUE_CLEAR_END_COLUMN = 65;
constexpr std::uint8_t ROM_VALUE_COLUMN = 46;
constexpr std::uint8_t ACTIVE_VALUE_COLUMN = 63;
// The two words share a row: ENABLED fills columns 30 to 36, which leaves one blank before
// DISABLED at 38. The drive digits 0 and 1 stand at 30 and 32.
constexpr std::uint8_t CHOICE_COLUMN = 30;
constexpr std::uint8_t SECOND_DRIVE_COLUMN = 32;
constexpr std::uint8_t DISABLED_COLUMN = 38;

// The value columns of items F6 to F14.
constexpr std::array<std::uint8_t, PARAMETER_ITEM_COUNT> VALUE_COLUMN{0, 0, 0, 0, 0, 31, 39, 24, 44, 35, 22, 30, 48, 38};

// The order fixes the index that showItemValues, itemValue and VALUE_COLUMN use, so an entry added
// or moved here must be matched in all three. The value columns are absolute: a longer label can
// run into its value.
constexpr ItemTable<44, PARAMETER_ITEM_COUNT> PARAMETER_ITEMS({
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

// The box also encloses the values shown beside the items; F4 and F5 have labels over theirs.
constexpr std::uint8_t BOX_EXTRA_WIDTH = 21;
constexpr SideLabels VALUE_LABELS{"ROM VALUE:    ACTIVE VALUE:$", 35, 3, 2};

constexpr std::uint8_t CONTROLLER_MESSAGE_ROW = 12;
constexpr std::uint8_t CONTROLLER_MESSAGE_COLUMN = 15;

// Test-drive-ready statuses that still let the screen open: ready, time-out, not ready, seek failure.
bool controllerPasses(std::uint8_t status) {
    return status == disk_status::OK || status == disk_status::TIME_OUT || status == disk_status::DRIVE_NOT_READY ||
           status == disk_status::SEEK_FAILED;
}

void printChoice(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::string_view text, bool chosen) {
    placeCursor(s, row, column);
    printString(s, text, chosen ? s.ui.colours.highlight : s.ui.colours.normalText);
}

void printValue(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::uint8_t clearedCells, std::uint16_t value) {
    placeCursor(s, row, column);
    clearCells(s, clearedCells);
    printNumber(s, value);
}

// Serves the default branch of showItemValues, thus items 5 to 13. The table number is the
// fallback, so an item below 5 would get it too; those have their own cases there.
std::uint16_t itemValue(const DriveParameters& parameters, std::uint8_t item) {
    switch (item) {
        case 5: return parameters.formatCount();
        case 6: return parameters.verifiesPerFormat();
        case 7: return parameters.interleave();
        case 8: return parameters.startCylinder();
        case 9: return parameters.cylinders();
        case 10: return parameters.heads();
        case 11: return parameters.landingZone();
        case 12: return parameters.writePrecompCylinder();
        default: return parameters.tableNumber();
    }
}

// The item must be below 14, since VALUE_COLUMN is indexed unchecked; showParameterValues sees to
// that.
void showItemValues(ScreenContext& s, const DriveRecords& drive, std::uint8_t item) {
    const DriveParameters& parameters = drive.parameters;
    const auto row = static_cast<std::uint8_t>(PARAMETER_MENU.firstRow + item);
    switch (item) {
        case 0:
            printChoice(s, row, CHOICE_COLUMN, "0$", parameters.driveIndex() == 0);
            printChoice(s, row, SECOND_DRIVE_COLUMN, "1$", parameters.driveIndex() == 1);
            break;
        case 1:
        case 2: {
            // A loaded file may hold any byte here: only 0 and 1 name a choice, others highlight neither word.
            const std::uint8_t flag = item == 1 ? parameters.retriesDisabled() : parameters.eccRetriesDisabled();
            printChoice(s, row, CHOICE_COLUMN, "ENABLED$", flag == 0);
            printChoice(s, row, DISABLED_COLUMN, "DISABLED$", flag == 1);
            break;
        }
        case 3:
            printValue(s, row, ROM_VALUE_COLUMN, 1, drive.romSectorsPerTrack);
            printValue(s, row, ACTIVE_VALUE_COLUMN, 1, parameters.sectorsPerTrack());
            break;
        case 4:
            placeCursor(s, row, ROM_VALUE_COLUMN);
            printNumber(s, drive.romWedgeSwitch);
            printValue(s, row, ACTIVE_VALUE_COLUMN, 1, parameters.wedgeSwitch());
            break;
        default:
            // For F6 this clears 65 - 31 = 34 cells. Without it a shorter number would leave the
            // last digits of a longer one standing: 17 written over 305 would read 175.
            printValue(s, row, VALUE_COLUMN[item], static_cast<std::uint8_t>(VALUE_CLEAR_END_COLUMN - VALUE_COLUMN[item]),
                       itemValue(parameters, item));
            break;
    }
}

}  // namespace

const MenuLayout PARAMETER_MENU{
    PARAMETER_ITEMS.view(), 44, 13, 4, 7, 2, false, "DISPLAY/MODIFY PARAMETERS$", 1, 26,
    "\x18\x19 or F1-F14 to scan. Alt-d to restore parms. ESC-exit.  H-help.$", 6, 1, BOX_EXTRA_WIDTH, VALUE_LABELS};

void runParameterSelector(Program& p, const DriveLogSteps& log) {
    ParameterScreenOwner owner{p, log};
    runSelector(p, owner, PARAMETER_SCREEN_KEYS);
}

void runParameterScreen(Program& p, const DriveLogSteps& log) {
    for (;;) {
        clearScreen(p);
        // The controller check always asks the first drive, whatever drive is current.
        const std::uint8_t status = p.platform.disk.testDriveReady(FIRST_FIXED_DRIVE);
        // A refused status ends the screen before the menu or the quick-test counts are touched;
        // the key read only holds the message.
        if (!controllerPasses(status)) {
            placeCursor(p, CONTROLLER_MESSAGE_ROW, CONTROLLER_MESSAGE_COLUMN);
            printString(p, "CONTROLLER ERROR.  HIT ANY KEY TO CONTINUE$", p.ui.colours.normalText);
            showErrorCodeLine(p, status);
            p.platform.keyboard.readKey();
            return;
        }
        printMenuTitle(p, PARAMETER_MENU);
        setMenu(p, PARAMETER_MENU);
        p.ui.menu.currentItem = 0;
        drawMenu(p);
        showParameterValues(p, p.drive, ParameterRows::ALL);
        printMenuPrompt(p, PARAMETER_MENU);
        // Printing the values and the prompt moved the cursor, so it goes to the first item before
        // the selector starts.
        placeCursor(p, PARAMETER_MENU.firstRow, PARAMETER_MENU.itemColumn);
        runParameterSelector(p, log);
        // A drive log's prompt wrote over the screen: draw it all again, from the controller check.
        if (p.ui.selectorResult.screenDisturbed) continue;
        QuickTestState& quickTest = p.drive.quickTest;
        // While the quick test is on, the working counts are its own, and saving them would make
        // switching it off bring those back instead of the normal ones. With it off, 5 formats and
        // 3 verifies are kept here, and Alt-T pressed twice later returns to 5 and 3.
        if (!quickTest.on) {
            quickTest.normalFormatCount = p.drive.parameters.formatCount();
            quickTest.normalVerifiesPerFormat = p.drive.parameters.verifiesPerFormat();
        }
        return;
    }
}

void showParameterValues(ScreenContext& s, const DriveRecords& drive, ParameterRows rows) {
    if (rows == ParameterRows::CURRENT) {
        if (s.ui.menu.currentItem < PARAMETER_ITEM_COUNT) showItemValues(s, drive, s.ui.menu.currentItem);
        return;
    }
    for (std::uint8_t item = 0; item < PARAMETER_ITEM_COUNT; ++item) showItemValues(s, drive, item);
}

// The tables are brought up to date even when the screen is disturbed; only the redraw is left out
// then, because runParameterScreen draws everything again. The cursor goes back last, since
// printing the values moves it.
void refreshParameterScreen(Program& p, ParameterRows rows) {
    if (!p.ui.selectorResult.screenDisturbed) showParameterValues(p, p.drive, rows);
    selectBiosDrive(p.drive);
    makeParametersActive(p);
    placeCursor(p, p.ui.selector.savedRow, p.ui.selector.savedColumn);
}

}  // namespace korvel
