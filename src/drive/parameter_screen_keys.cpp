#include "drive/parameter_screen_keys.h"

#include "drive/drive_hot_keys.h"
#include "drive/parameter_items.h"
#include "drive/parameter_screen.h"
#include "drive/quick_test.h"
#include "help/help_viewer.h"
#include "ui/key_codes.h"

namespace korvel {
namespace {

bool helpOnParameterScreen(ParameterScreenOwner& owner, std::uint8_t key) { return helpKeyHook(owner.p, key); }

// The screen shows the quick test's counts: they are drawn again.
AfterHotKey quickTestOnParameterScreen(ParameterScreenOwner& owner) {
    toggleQuickTest(owner.p.drive);
    refreshParameterScreen(owner.p, ParameterRows::ALL);
    return AfterHotKey::CURSOR_BACK;
}

AfterHotKey resetDriveOnParameterScreen(ParameterScreenOwner& owner) { return resetDriveKey(owner.p); }

// Alt-D while an item is highlighted: the log is read once more after the redraw.
AfterHotKey restoreOnItem(ParameterScreenOwner& owner) {
    Program& p = owner.p;
    owner.log.restoreStartupDrive(p);
    refreshParameterScreen(p, ParameterRows::ALL);
    owner.log.takeUpDriveLog(p);
    return p.ui.selectorResult.screenDisturbed ? AfterHotKey::END_SELECTION : AfterHotKey::CURSOR_BACK;
}

// Alt-D on the entry line.
AfterHotKey restoreOnEntryLine(ParameterScreenOwner& owner) {
    Program& p = owner.p;
    owner.log.restoreStartupDrive(p);
    refreshParameterScreen(p, ParameterRows::ALL);
    return p.ui.selectorResult.screenDisturbed ? AfterHotKey::END_SELECTION : AfterHotKey::READ_ON;
}

// RET on F1 switches the drive; on F2 and F3 their switch.
void itemReturn(ParameterScreenOwner& owner, std::uint8_t item) {
    if (item == 0) {
        owner.log.switchDrive(owner.p);
    } else {
        toggleParameterItem(owner.p, item);
    }
}

bool valueEntered(ParameterScreenOwner& owner, std::uint8_t item, std::uint16_t value) {
    return applyParameterValue(owner.p, item, value);
}

constexpr HotKeyOf<ParameterScreenOwner> ITEM_KEYS[] = {
    {keys::ALT_D, restoreOnItem}, {keys::ALT_T, quickTestOnParameterScreen}, {RESET_DRIVE_KEY.code, resetDriveOnParameterScreen}};
constexpr HotKeyOf<ParameterScreenOwner> ENTRY_LINE_KEYS[] = {
    {keys::ALT_T, quickTestOnParameterScreen}, {keys::ALT_D, restoreOnEntryLine}};

// Row 22: the prompt at column 7, the number typed at column 20.
constexpr EntryLine ENTRY_LINE{22, 7, "ENTER DATA : $", 20};

}  // namespace

const SelectorKeysOf<ParameterScreenOwner> PARAMETER_SCREEN_KEYS{
    helpOnParameterScreen, ITEM_KEYS, &ENTRY_LINE, ENTRY_LINE_KEYS, itemReturn, valueEntered};

}  // namespace korvel
