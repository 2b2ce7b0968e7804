// `korvel-machine info FILE`: what any image file is: its container (raw, fixed or dynamic VHD,
// HDI, or the known container it is and that KORVEL does not read), the geometry the container
// states, the drive data it holds and, for a dynamic VHD, how much of it is allocated. It only
// reads, under a shared lock, and also looks at a file another program has open for writing.
#pragma once

#include <string>
#include <vector>

namespace korvel::tools {

// The words after `info`. The lines to print in `report`; on a problem (the file cannot be read,
// its container is damaged) returns false with it in `problem`.
bool describeImage(const std::vector<std::string>& words, std::string& report, std::string& problem);

}  // namespace korvel::tools
