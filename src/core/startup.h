// The program's entry: brings the machine and the data area into a known state, then runs the
// main menu, from which the program ends.
#pragma once

namespace korvel {

struct Program;

[[noreturn]] void startProgram(Program& p);
// Draws the title screen and waits for a key.
void showTitleScreen(Program& p);

}  // namespace korvel
