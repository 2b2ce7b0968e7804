// `korvel-machine check DIR [--drive N]`: whether each drive's image, its container and its format
// state agree: the container well formed (a dynamic VHD's table and bitmaps within the file, its
// footers matching), the image of the drive's size, the snapshot readable and its tracks in range,
// and every record of the format log intact and in range (but a last one cut short, which a kill
// leaves and the program drops). It only reads.
#pragma once

#include <string>
#include <vector>

namespace korvel::tools {

enum class CheckResult { CLEAN = 0, PROBLEMS = 1, CANNOT_LOOK = 2 };

// The words after `check`. `report` gets a line per drive when clean, else a line per problem;
// CANNOT_LOOK (the directory or its description cannot be read) has it in `problem`.
CheckResult checkMachine(const std::vector<std::string>& words, std::string& report, std::string& problem);

}  // namespace korvel::tools
