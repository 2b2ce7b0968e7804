// A machine directory on the host: the description (machine.txt), each drive's image with its
// format state, defect list and maker's label, and the directories of drives A: to D:.
// Loading reports every problem with its file, line and what is wrong, and writes nothing;
// creating makes a new directory (the `korvel-machine init` of a machine, or the default one).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/host_directory.h"
#include "platform/host/image_file.h"
#include "platform/pc/defect_list.h"
#include "platform/pc/machine.h"
#include "platform/pc/machine_description.h"
#include "platform/pc/machine_diagnostic.h"

namespace korvel::host {

inline constexpr const char* DESCRIPTION_FILE = "machine.txt";
// The value of a drive-a .. drive-d key that stands for the process's current directory.
inline constexpr const char* CURRENT_DIRECTORY = "current";

class MachineDirectory {
public:
    // The machine, or the problem that keeps it from being used.
    static pc::Outcome<std::unique_ptr<MachineDirectory>> load(const std::string& directory);

    const std::string& path() const { return path_; }
    const pc::MachineDescription& description() const { return description_; }
    ImageFile& image(unsigned index) { return *images_.at(index); }
    // Writes what the drives' images still owe (see ImageFile::flush); throws pc::DiskImageError.
    void flushImages();
    const pc::DefectList& defects(unsigned index) const { return defects_.at(index); }
    // The host directory of drive A: to D: (0 to 3), or nullptr when it has none.
    HostDirectory* dosDrive(unsigned index) { return dosDrives_.at(index).get(); }
    static constexpr unsigned DRIVE_C = 2;

    // What a Machine of this directory stands on, with the given keys, clock and command tail.
    pc::MachineBackends backends(pc::KeySource& keys, pc::Clock& clock, const CommandTailBytes& tail);

private:
    std::string path_;
    pc::MachineDescription description_;
    std::array<std::unique_ptr<ImageFile>, 2> images_;
    std::array<pc::DefectList, 2> defects_;
    std::array<std::unique_ptr<HostDirectory>, pc::DOS_DRIVES> dosDrives_;
};

// The interleave a maker formats a drive at unless told otherwise.
inline constexpr std::uint8_t FACTORY_INTERLEAVE = 3;

// What a new machine directory holds: its description (image and defect files are named by
// createMachineDirectory) and each drive's physical defects.
struct MachineSetup {
    pc::MachineDescription description;
    std::array<pc::DefectList, 2> defects;
};

// The default machine: colour, drive 0 of AT type 2 formatted by its maker at interleave 3 with a
// few physical defects of several kinds, no drive 1, floppy directories for A: and B:, drive C:
// the current directory.
MachineSetup defaultMachineSetup();

// Makes `directory` (which must not exist, or be empty) into a machine directory. On a problem
// removes what it made and gives the problem.
pc::Outcome<pc::Done> createMachineDirectory(const std::string& directory, const MachineSetup& setup);
// The default machine in `directory`, for a first run.
pc::Outcome<pc::Done> createDefaultMachine(const std::string& directory);

// The maker's label of a drive: its geometry and the tracks of its defects as head and cylinder.
std::string makerLabel(const pc::DriveDescription& drive, const pc::DefectList& defects);

// Where a file that machine.txt names lies: a relative name inside the machine directory.
std::string machineFilePath(const std::string& directory, const std::string& name);

// The file names a new machine directory gives drive `index`'s files.
std::string imageFileName(unsigned index);
std::string defectFileName(unsigned index);
std::string labelFileName(unsigned index);

}  // namespace korvel::host
