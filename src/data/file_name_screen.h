// The ENTER/DISPLAY FILE NAMES screen, item F4 of the load and save menus.
#pragma once

#include "data/data_records.h"
#include "ui/screen_context.h"

namespace korvel {

// Shows the current base name and sets all three to a name typed (RET on an empty line or ESC
// keeps them).
void runFileNameScreen(ScreenContext& s, DataRecords& data);

}  // namespace korvel
