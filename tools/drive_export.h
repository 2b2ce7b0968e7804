// `korvel-machine export DIR FILE [--drive N] [--as raw|vhd|vhd-dynamic|hdi]`: writes a drive's
// data as a raw image, a fixed or dynamic VHD or an HDI image. FILE appears only once it is whole.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"

namespace korvel::tools {

// The words after `export`. On a problem nothing is written.
Outcome<Done> exportDrive(const std::vector<std::string>& words);

}  // namespace korvel::tools
