// What `korvel-machine show` prints about a machine directory: the display, the seed, each drive
// (geometry, CMOS type, format state, defects) and the drive directories; as text for a person,
// or with --json as one JSON document of stable keys for a script (the README lists them).
#pragma once

#include <string>

#include "platform/host/machine_directory.h"
#include "platform/pc/drive_timing_keys.h"

namespace korvel::tools {

std::string machineReport(host::MachineDirectory& machine);
std::string machineReportJson(host::MachineDirectory& machine);
// A timing key's name in the JSON document: "seek_settle_us", "spindle_rpm".
std::string timingJsonKey(const pc::DriveTimingKey& key);

}  // namespace korvel::tools
