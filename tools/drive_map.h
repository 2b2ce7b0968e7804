// `korvel-machine map DIR FILE.svg [--drive N] [--list FILE]`: draws drive N's surface, the
// tracks of a .BTK or .ELG file outlined.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace korvel::tools {

// The words after `map`. On a problem nothing is written.
Outcome<Done> mapDrive(const std::vector<std::string>& words);

}  // namespace korvel::tools
