// The PERFORM TEST screen and the run it starts.
#pragma once

#include "core/program.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"

namespace korvel {

// The test menu: an item per run kind, in the kinds' order.
extern const MenuLayout PERFORM_TEST_MENU;
// The test menu's keys: help, Alt-T (its counts shown again), Alt-C and Alt-B (the list emptied).
extern const SelectorKeys TEST_MENU_KEYS;

// Checks the drive, shows the screen, lets the user choose a kind of run (or takes the preset
// run.kind while commandMode is set), and carries the run out. Returns with the BIOS parameter
// vectors as it found them.
void performTest(Program& p);

}  // namespace korvel
