// The home screen: the main menu and the program's way out.
#pragma once

namespace korvel {

struct Program;

[[noreturn]] void runMainMenu(Program& p);
// Parks the heads, puts both drives and the BIOS vectors back, clears the screen and ends the
// program with exit status 0.
void quitProgram(Program& p);

}  // namespace korvel
