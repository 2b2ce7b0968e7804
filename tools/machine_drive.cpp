/*
 * Loads a machine directory read-only and pairs it with a pointer into that machine's description,
 * valid only while the returned machine lives; index must be 0 or 1.
 */
#include "machine_drive.h"

namespace korvel::tools {

Outcome<MachineDrive> loadMachineDrive(const std::string& directory, unsigned index) {
    MachineDrive found{KORVEL_TRY(host::MachineDirectory::load(directory, host::ImageAccess::READ_ONLY))};
    const auto& drive = found.machine->description().drives[index];
    if (!drive) return Diagnostic{"", 0, directory + ": has no drive " + std::to_string(index)};
    found.drive = &*drive;
    return found;
}

}  // namespace korvel::tools
