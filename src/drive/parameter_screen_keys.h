// The keys of the parameter screen: its items' RET, the numbers typed on its entry line, Alt-D,
// Alt-T and Alt-C. Switching and restoring the drive take the drive log along, which a folder
// above keeps: its caller hands those steps in.
#pragma once

#include "core/program.h"
#include "ui/selector_keys.h"

namespace korvel {

// What switching or restoring the drive does beyond this folder.
struct DriveLogSteps {
    void (*switchDrive)(Program&) = nullptr;          // RET on F1: the other drive and its log
    void (*restoreStartupDrive)(Program&) = nullptr;  // Alt-D: the start-up parameters and their log
    void (*takeUpDriveLog)(Program&) = nullptr;       // Alt-D on an item: the log once more, after the redraw
};

// Whom the screen's key handlers work for: the program, with the caller's drive-log steps.
struct ParameterScreenOwner {
    Program& p;
    const DriveLogSteps& log;
};

extern const SelectorKeysOf<ParameterScreenOwner> PARAMETER_SCREEN_KEYS;

}  // namespace korvel
