// `korvel-machine import DIR IMAGE [--drive N] [--geometry CxH[:T]] [--interleave N]`: makes a
// raw, fixed-VHD or HDI image drive N of a machine (made as the default machine without defects
// when DIR does not exist), its format state as if formatted at the interleave, no defects.
#pragma once

#include <string>
#include <vector>

namespace korvel::tools {

// The words after `import`. On a problem returns false with it in `problem`, the machine
// directory as it was; else `made` is one line of what it made (as init says it), and `warnings`
// gets init's warning for a drive whose CMOS type's table entry is not its geometry.
bool importDrive(const std::vector<std::string>& words, std::string& problem, std::string& made,
                 std::vector<std::string>& warnings);

}  // namespace korvel::tools
