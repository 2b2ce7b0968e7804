// The DISPLAY RESULTS screen: the number of bad tracks and the ErrorTrackList.
#pragma once

#include "core/program.h"

namespace korvel {

// Shows the screen and returns when the user presses ESC.
void showResults(Program& p);

}  // namespace korvel
