// The hot keys that every menu with items offers: Alt-T, the quick-test switch, and Alt-C, the
// drive reset, with the help key.
#pragma once

#include "core/program.h"
#include "help/help_viewer.h"
#include "ui/key_codes.h"
#include "ui/menu_selector.h"

namespace korvel {

// Switches the quick test; the cursor goes back where it was.
AfterHotKey quickTestKey(Program& p);
// Resets the BIOS drive and makes the parameters active again.
AfterHotKey resetDriveKey(Program& p);

inline constexpr HotKey QUICK_TEST_KEY{keys::ALT_T, quickTestKey};
inline constexpr HotKey RESET_DRIVE_KEY{keys::ALT_C, resetDriveKey};

// The menus that show neither the quick test's counts nor a hot key of their own.
inline constexpr HotKey COMMON_HOT_KEYS[] = {QUICK_TEST_KEY, RESET_DRIVE_KEY};
inline constexpr SelectorKeys COMMON_SELECTOR_KEYS{helpKey<Program>, COMMON_HOT_KEYS, nullptr, {}, nullptr, nullptr};

}  // namespace korvel
