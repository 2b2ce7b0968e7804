// The DISPLAY RESULTS screen: the number of bad tracks and the ErrorTrackList.
#pragma once

#include "core/program.h"
#include "help/help_viewer.h"
#include "ui/menu_selector.h"

namespace korvel {

// The results display has no items and no hot keys: only ESC and the help key act.
inline constexpr SelectorKeys RESULTS_KEYS{helpKey<Program>, {}, nullptr, {}, nullptr, nullptr};

// Shows the screen and returns when the user presses ESC.
void showResults(Program& p);

}  // namespace korvel
