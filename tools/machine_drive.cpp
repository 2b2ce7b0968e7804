#include "machine_drive.h"

namespace korvel::tools {

std::optional<MachineDrive> loadMachineDrive(const std::string& directory, unsigned index, std::string& problem) {
    auto loaded = host::MachineDirectory::load(directory, host::ImageAccess::READ_ONLY);
    if (!loaded) {
        problem = loaded.problem().text();
        return std::nullopt;
    }
    MachineDrive found{std::move(*loaded)};
    const auto& drive = found.machine->description().drives[index];
    if (!drive) {
        problem = directory + ": has no drive " + std::to_string(index);
        return std::nullopt;
    }
    found.drive = &*drive;
    return found;
}

}  // namespace korvel::tools
