// `korvel-machine attach DIR FILE [--drive N] [--geometry CxH[:T]] [--interleave N]`: an existing
// image file (raw, fixed or dynamic VHD, HDI) becomes drive N of a machine where it stands, with
// no copy; DIR is made as the default machine without defects when it does not exist. Its format
// state (as if formatted at the interleave), defect list and label are the machine's.
// `korvel-machine detach DIR [--drive N]` takes an attached drive out and leaves its file.
#pragma once

#include <string>
#include <vector>

#include "drive_import.h"
#include "platform/outcome.h"

namespace korvel::tools {

// The words after `attach`. On a problem the machine directory and the file are as they were;
// else what it did, as import says it.
Outcome<ImportedDrive> attachDrive(const std::vector<std::string>& words);
// The words after `detach`: the same, the file left as it is; the line that says what it did.
Outcome<std::string> detachDrive(const std::vector<std::string>& words);

}  // namespace korvel::tools
