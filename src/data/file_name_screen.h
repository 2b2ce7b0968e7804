// The ENTER/DISPLAY FILE NAMES screen, item F4 of the load and save menus.
#pragma once

#include "core/program.h"

namespace korvel {

void runFileNameScreen(Program& p);

}  // namespace korvel
