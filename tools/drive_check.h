// `korvel-machine check DIR [--drive N]`: whether each drive's image, its container and its format
// state agree: the container well formed (a dynamic VHD's table and bitmaps within the file, its
// footers matching, an HDI header of the drive's geometry), the image of the drive's size, the
// snapshot readable and its tracks in range, and every record of the format log intact and in
// range (but a last one cut short, which a kill leaves and the program drops). It only reads.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace korvel::tools {

enum class CheckResult { CLEAN = 0, PROBLEMS = 1 };

struct CheckReport {
    CheckResult result = CheckResult::CLEAN;
    std::string lines;  // a line per drive when clean, else a line per problem
};

// The words after `check`: the report, or the problem when it cannot look (the directory or its
// description cannot be read).
Outcome<CheckReport> checkMachine(const std::vector<std::string>& words);

}  // namespace korvel::tools
