// `korvel-machine info FILE`: what any image file is: its container (raw, fixed or dynamic VHD,
// HDI, or the known container it is and that KORVEL does not read), the geometry the container
// states, the drive data it holds and, for a dynamic VHD, how much of it is allocated. It only
// reads, under a shared lock, and also looks at a file another program has open for writing.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace korvel::tools {

// The words after `info`: the lines to print, or the problem (the file cannot be read, its
// container is damaged).
Outcome<std::string> describeImage(const std::vector<std::string>& words);

}  // namespace korvel::tools
