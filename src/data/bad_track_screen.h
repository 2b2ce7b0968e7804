// The ENTER BAD TRACK DATA screen (main menu F2).
#pragma once

#include "core/program.h"

namespace korvel {

// Blanks the list area of the screen (rows 13 to 22) and empties the list.
void clearBadTrackArea(ScreenContext& s, DataRecords& data);

// Runs the screen until Escape.
void runBadTrackScreen(Program& p);

}  // namespace korvel
