// Changing the current drive with everything that follows it: its parameters, its BIOS drive,
// and its drive log.
#pragma once

#include "core/program.h"
#include "drive/parameter_screen_keys.h"

namespace korvel {

// The parameter screen's F1: the other drive becomes current with its type's parameters, is reset,
// and its log is read; the screen is redrawn. The log's prompt may set screenDisturbed.
void switchCurrentDrive(Program& p);

// Alt-D and the command dd: the parameters saved at start-up, drive 0 current, and drive 0's log.
void restoreStartupDrive(Program& p);

// The parameter screen's drive switch and Alt-D, with the drive log.
extern const DriveLogSteps PARAMETER_SCREEN_LOG_STEPS;

}  // namespace korvel
