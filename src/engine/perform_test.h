// The PERFORM TEST screen and the run it starts.
#pragma once

#include "core/program.h"

namespace korvel {

// Checks the drive, shows the screen, lets the user choose a kind of run (or takes the preset
// run.kind while commandMode is set), and carries the run out. Returns with the BIOS parameter
// vectors back on the tables found at start-up.
void performTest(Program& p);

}  // namespace korvel
