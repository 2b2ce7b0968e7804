// The program's entry: brings the machine and the data area into a known state, then runs the
// main menu, from which the program ends.
#pragma once

namespace korvel {

class MemoryService;
struct ColourScheme;
struct DriveContext;
struct Program;
struct ScreenContext;
struct UiRecords;

[[noreturn]] void startProgram(Program& p);
// Draws the title screen and waits for a key.
void showTitleScreen(ScreenContext& s);

// What a start-up does beyond the machine set-up that every one does.
struct StartupOptions {
    bool readConfig = false;                // config.txt, before the display is chosen
    const ColourScheme* colours = nullptr;  // in place of the scheme the display choice sets
    bool loadHelp = false;                  // hlpa.txt read and indexed
    bool showTitle = false;                 // the title screen, until a key
    bool resetDrives = false;               // drives 81h and 80h reset
};

// Start-up up to the command file and the main menu: the default drive, the display and its
// colours, the drive tables taken over until drive 0's parameters are active, the defaults and
// both track lists empty, and the run state cleared; with the options' steps in their places.
// startProgram runs it, and so does anything that needs a program as start-up leaves it.
void startUpQuietly(Program& p, const StartupOptions& options);

// Start-up's own steps, which startUpQuietly runs in this order (the take-over of the drive
// tables, drive 0's parameters and the help text between setStartupDefaults and resetBothDrives).
// The adapter, its ports and video segment, and the ColourScheme config.txt and the BIOS choose.
void chooseDisplay(Program& p);
// The box and direct-text attributes from the ColourScheme in force, and the mode-select value.
void takeColourScheme(UiRecords& ui, MemoryService& memory);
// Display page 0, the quick test's normal counts, the data flags and both track lists empty.
void setStartupDefaults(Program& p);
// Drive 81h reset, then 80h, which stays selected.
void resetBothDrives(DriveContext& d);
// The run's phase and status, the parameter screen as the active function, the bad-track list empty.
void clearRunState(Program& p);

}  // namespace korvel
