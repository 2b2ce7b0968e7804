// A machine directory loaded whole, with one of its drives: what the commands that read a drive
// (export, map) start from. Loading checks the whole machine and holds its images read-only with a
// shared lock, so that no run changes them meanwhile, and works on a read-only directory.
#pragma once

#include <memory>
#include <string>

#include "platform/host/machine_directory.h"
#include "platform/pc/machine_description.h"

namespace korvel::tools {

struct MachineDrive {
    std::unique_ptr<host::MachineDirectory> machine;
    const pc::DriveDescription* drive = nullptr;  // the machine's description of drive `index`
};

// The machine and its drive, or the problem when the directory does not load or has no drive `index`.
Outcome<MachineDrive> loadMachineDrive(const std::string& directory, unsigned index);

}  // namespace korvel::tools
