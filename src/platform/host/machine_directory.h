// A machine directory on the host: the description (machine.txt), each drive's image with its
// format state, defect list and maker's label, and the directories of drives A: to D:.
// Loading reports every problem with its file, line and what is wrong, and writes nothing;
// creating makes a new directory (the `korvel-machine init` of a machine, or the default one).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/host_directory.h"
#include "platform/host/image_file.h"
#include "platform/pc/defect_list.h"
#include "platform/pc/machine.h"
#include "platform/pc/machine_description.h"
#include "platform/outcome.h"

namespace korvel::host {

inline constexpr const char* DESCRIPTION_FILE = "machine.txt";
// The value of a drive-a .. drive-d key that stands for the process's current directory.
inline constexpr const char* CURRENT_DIRECTORY = "current";

// The most bytes machine.txt and a defect list may hold: far more than any has, and a bound on
// what a file named by mistake (a disk image, a growing log) makes a reader take in.
inline constexpr std::uint64_t DESCRIPTION_MAX_BYTES = std::uint64_t{1} << 20;
inline constexpr std::uint64_t DEFECT_LIST_MAX_BYTES = std::uint64_t{16} << 20;

class MachineDirectory {
public:
    // The machine, or the problem that keeps it from being used. READ_WRITE (a run, an import)
    // takes the images for this process alone and then removes what killed runs left in the
    // directory (see removeLeftovers); READ_ONLY (show, export, map) only looks, and works on a
    // read-only directory.
    static Outcome<std::unique_ptr<MachineDirectory>> load(const std::string& directory,
                                                          ImageAccess access = ImageAccess::READ_WRITE);

    const std::string& path() const { return path_; }
    const pc::MachineDescription& description() const { return description_; }
    ImageFile& image(unsigned index) { return *images_.at(index); }
    // Writes and syncs what the drives' images still owe (ImageFile::sync); throws pc::DiskImageError.
    void syncImages();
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

// What a command does to a staged machine directory before it takes its name (an import's copy
// of the drive's data).
using StagedStep = std::function<Outcome<Done>(const std::string& staged)>;

// Makes `directory` (which must not exist, or be empty) into a machine directory: built whole in
// a staging directory beside it, synced, then renamed into place, so that of two commands making
// one directory at once one wins and the other is refused. On a problem removes what it made
// and gives the problem.
Outcome<Done> createMachineDirectory(const std::string& directory, const MachineSetup& setup,
                                     const StagedStep& beforeNaming = {});
// Writes setup's drive files (images, format states, defect lists, labels), its drive directories
// and last machine.txt into `directory`, which exists and is empty; each file synced. A drive with
// a format-state name is a file attached where it stands (image: its absolute path): only its
// format state is made, formatted at its interleave, and the file is held while that is done.
Outcome<Done> writeMachineFiles(const std::string& directory, const MachineSetup& setup);
// The prefix of the staging directories an import makes inside a machine directory.
inline constexpr const char* IMPORT_STAGING_PREFIX = ".korvel-import-";
// Removes from a machine directory what killed commands and runs left there, recognised by their
// names and by no living process holding them: staging directories (and those of its making,
// beside it), temporaries of files replaced whole, and the .part files of earlier exports.
// Nothing else.
void removeLeftovers(const std::string& directory);
// The default machine in `directory`, for a first run.
Outcome<Done> createDefaultMachine(const std::string& directory);

// The maker's label of a drive: its geometry and the tracks of its defects as head and cylinder.
std::string makerLabel(const pc::DriveDescription& drive, const pc::DefectList& defects);

// Where a file that machine.txt names lies: a relative name inside the machine directory.
std::string machineFilePath(const std::string& directory, const std::string& name);

// The file names a new machine directory gives drive `index`'s files.
std::string imageFileName(unsigned index);
// Where a drive's files are: its image (the machine's own, or a file attached where it stands) and
// the base of its format state's names (statePath, logPath): beside its own image, in the machine
// directory for an attached one.
struct DriveFiles {
    std::string image;
    std::string stateBase;
    bool attached = false;
};
DriveFiles driveFiles(const std::string& directory, const pc::DriveDescription& drive);
std::string defectFileName(unsigned index);
std::string labelFileName(unsigned index);

}  // namespace korvel::host
