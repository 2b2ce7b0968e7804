#include "core/parameter_screen_keys.h"

#include "core/program.h"
#include "data/drive_log.h"
#include "data/drive_switch.h"
#include "drive/drive_hot_keys.h"
#include "drive/parameter_items.h"
#include "drive/parameter_screen.h"
#include "drive/quick_test.h"

namespace korvel {
namespace {

// The screen shows the quick test's counts: they are drawn again.
AfterHotKey quickTestOnParameterScreen(Program& p) {
    toggleQuickTest(p);
    refreshParameterScreen(p, ParameterRows::ALL);
    return AfterHotKey::CURSOR_BACK;
}

// Alt-D while an item is highlighted: the log is read once more after the redraw.
AfterHotKey restoreOnItem(Program& p) {
    restoreStartupDrive(p);
    refreshParameterScreen(p, ParameterRows::ALL);
    takeUpDriveLog(p);
    return p.ui.selectorResult.screenDisturbed ? AfterHotKey::END_SELECTION : AfterHotKey::CURSOR_BACK;
}

// Alt-D on the entry line.
AfterHotKey restoreOnEntryLine(Program& p) {
    restoreStartupDrive(p);
    refreshParameterScreen(p, ParameterRows::ALL);
    return p.ui.selectorResult.screenDisturbed ? AfterHotKey::END_SELECTION : AfterHotKey::READ_ON;
}

// RET on F1 switches the drive; on F2 and F3 their switch.
void itemReturn(Program& p, std::uint8_t item) {
    if (item == 0) {
        switchCurrentDrive(p);
    } else {
        toggleParameterItem(p, item);
    }
}

constexpr HotKey ITEM_KEYS[] = {{keys::ALT_D, restoreOnItem}, {keys::ALT_T, quickTestOnParameterScreen}, RESET_DRIVE_KEY};
constexpr HotKey ENTRY_LINE_KEYS[] = {{keys::ALT_T, quickTestOnParameterScreen}, {keys::ALT_D, restoreOnEntryLine}};

}  // namespace

const SelectorKeys PARAMETER_SCREEN_KEYS{helpKeyHook, ITEM_KEYS, ENTRY_LINE_KEYS, itemReturn, applyParameterValue};

}  // namespace korvel
