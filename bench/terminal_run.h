// A run of the program in a real terminal: an 80 x 25 tmux pane, watched through tmux's control
// mode, so that the quit key goes in as soon as the main menu is drawn after the run.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The seconds from starting `arguments` (the program without --headless, its command tail
// ending at the main menu) in the pane until it has quit on F8.
double runInTmux(const std::vector<std::string>& arguments, const std::string& workingDirectory);

}  // namespace bench
