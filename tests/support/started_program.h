// A program brought to the state start-up leaves it in, without config.txt, the help text, the
// title screen, the drive resets and the main menu, by start-up's own entry: the display chosen
// from the emulated adapter, the drive tables and drive 0's parameters loaded, the bad-track list
// empty. For tests that run one screen or one run on their own, in the colours given.
#pragma once

#include "core/program.h"

namespace korvel {

void prepareProgram(Program& p, const ColourScheme& colours);

}  // namespace korvel
