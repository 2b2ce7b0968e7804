// The LOAD DATA FILES and SAVE DATA FILES screens (main menu F3 and F4).
#pragma once

#include "core/program.h"

namespace korvel {

void runLoadMenu(Program& p);
void runSaveMenu(Program& p);

}  // namespace korvel
