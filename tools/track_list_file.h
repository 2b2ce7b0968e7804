// The tracks named by a data file the program saves: a bad-track file (.BTK, 1000 bytes: the
// drive's identification, then the list) or an error-track list (.ELG, 900 bytes: the list), each
// entry the head and cylinder as text, the list ended by its end mark or a blank head.
#pragma once

#include <string>
#include <vector>

#include "platform/outcome.h"
#include "platform/pc/disk_format_summary.h"

namespace korvel::tools {

// The problem when the file cannot be read or is of neither size.
Outcome<std::vector<pc::TrackPlace>> readTrackListFile(const std::string& path);

}  // namespace korvel::tools
