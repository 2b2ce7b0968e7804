// The home screen: the main menu and the program's way out.
#pragma once

#include "core/program.h"
#include "ui/menu_selector.h"

namespace korvel {

struct Program;

// The main menu's keys: help, Alt-T, Alt-S (archive) and Alt-C.
extern const SelectorKeys MAIN_MENU_KEYS;

[[noreturn]] void runMainMenu(Program& p);
// Parks the heads, puts both drives and the BIOS vectors back, clears the screen and ends the
// program with exit status 0.
void quitProgram(Program& p);

}  // namespace korvel
