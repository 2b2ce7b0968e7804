// `korvel-machine map DIR FILE.svg [--drive N] [--list FILE]`: draws drive N's surface, the
// tracks of a .BTK or .ELG file outlined.
#pragma once

#include <string>
#include <vector>

namespace korvel::tools {

// The words after `map`. On a problem returns false with it in `problem`; nothing is written.
bool mapDrive(const std::vector<std::string>& words, std::string& problem);

}  // namespace korvel::tools
