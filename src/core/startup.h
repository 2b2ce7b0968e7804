// The program's entry: brings the machine and the data area into a known state, then runs the
// main menu, from which the program ends.
#pragma once

namespace korvel {

struct Program;

[[noreturn]] void startProgram(Program& p);
// Draws the title screen and waits for a key.
void showTitleScreen(Program& p);

// Start-up's steps, in the order startProgram runs them (with drive 0's parameters loaded between
// setStartupDefaults and the help text); the test rigs run the ones their tests need.
// The adapter, its ports and video segment, and the ColourScheme config.txt and the BIOS choose.
void chooseDisplay(Program& p);
// The box and direct-text attributes from the ColourScheme in force, and the mode-select value.
void takeColourScheme(Program& p);
// Vectors 41h and 46h taken over, the drive tables and types read, the format sector table built.
void takeOverDriveTables(Program& p);
// Display page 0, the quick test's normal counts, the data flags and both track lists empty.
void setStartupDefaults(Program& p);
// Drive 81h reset, then 80h, which stays selected.
void resetBothDrives(Program& p);
// The run's phase and status, the parameter screen as the active function, the bad-track list empty.
void clearRunState(Program& p);

}  // namespace korvel
