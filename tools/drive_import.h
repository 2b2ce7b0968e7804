// `korvel-machine import DIR IMAGE [--drive N] [--geometry CxH[:T]] [--interleave N]`: makes a
// raw, fixed-VHD or HDI image drive N of a machine (made as the default machine without defects
// when DIR does not exist), its format state as if formatted at the interleave, no defects.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace korvel::tools {

struct ImportedDrive {
    std::string made;                   // one line of what it made (as init says it)
    std::vector<std::string> warnings;  // init's, for a drive whose CMOS type's table entry is not its geometry
};

// The words after `import`. On a problem the machine directory is as it was.
Outcome<ImportedDrive> importDrive(const std::vector<std::string>& words);

}  // namespace korvel::tools
