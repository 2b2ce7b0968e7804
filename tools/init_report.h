// What `korvel-machine init` says about the machine it made: one line of what is there, and a
// warning for each drive whose CMOS type does not describe its geometry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/machine_directory.h"

namespace korvel::tools {

// "made DIR: colour display; drive 0: 615 x 4 x 17, CMOS type 2, formatted at interleave 3,
// 6 defects; no drive 1"
std::string initSummary(const std::string& directory, const host::MachineSetup& setup);

// "615 x 4 x 17, CMOS type 2, formatted at interleave 3, 6 defects"
std::string driveSummary(const pc::DriveDescription& drive, std::size_t defects);

// The AT drive type (1 to 14) whose table entry is this geometry.
std::optional<unsigned> atTypeOf(const pc::DiskGeometry& geometry);

// One line for each drive whose geometry is not its CMOS type's: the program starts such a drive
// with the type's parameters, so the line names the AT type of its geometry where there is one,
// and the parameter screen's keys that give it its own, and how to keep them.
std::vector<std::string> geometryWarnings(const host::MachineSetup& setup);

}  // namespace korvel::tools
