// `korvel-machine import DIR IMAGE [--drive N] [--geometry CxH[:T]] [--interleave N]`: makes a
// raw, fixed or dynamic VHD or HDI image drive N of a machine (made as the default machine without
// defects when DIR does not exist), its format state as if formatted at the interleave, no
// defects. With the steps attach shares with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/image_drivers.h"
#include "platform/host/machine_directory.h"
#include "platform/outcome.h"
#include "platform/pc/machine_description.h"

namespace korvel::tools {

struct ImportedDrive {
    std::string made;                   // one line of what it made (as init says it)
    std::vector<std::string> warnings;  // init's, for a drive whose CMOS type's table entry is not its geometry
};

// The words after `import`. On a problem the machine directory is as it was.
Outcome<ImportedDrive> importDrive(const std::vector<std::string>& words);

// The words of a command that makes an image file drive N (`verb` DIR FILE [--drive N]
// [--geometry CxH[:T]] [--interleave N]): the file opened read-only and its geometry found (the
// option's, else the container's, an AT drive's) and checked against the data it holds.
struct ImageDrive {
    std::string directory;
    std::string imagePath;
    unsigned index;
    std::optional<host::OpenImage> source;
    pc::DriveDescription drive;  // no file names yet
    std::vector<std::string> warnings;
};
Outcome<ImageDrive> readImageDrive(const std::vector<std::string>& words, const char* verb, const char* fileRole);
// What an HDI header says against a drive of another geometry ("its HDI header gives the geometry
// 410 x 6 x 17, not the drive's 615 x 4 x 17"), or nothing when it agrees or is no HDI's.
std::optional<std::string> hdiGeometryDisagreement(const host::ContainerLayout& layout, const pc::DiskGeometry& geometry);
// Whether DIR is to be made (missing or an empty directory) rather than changed.
bool isNewMachine(const std::string& directory);
// An existing machine loaded to change its drive `index` (held, so that no run works meanwhile).
Outcome<std::unique_ptr<host::MachineDirectory>> loadMachineToChange(const std::string& directory, unsigned index);
// Drive `index` of an existing machine replaced by `drive`: its files are made in a staging
// directory inside the machine and moved to names the machine does not use, the new machine.txt
// naming them takes the old one's place at once, then the old drive's files go
// (removeDriveFiles). With `source`, its data is copied into a new image of the machine's own;
// without, `drive.image` is a file attached where it stands and only its format state is made.
Outcome<Done> replaceMachineDrive(const std::string& directory, std::unique_ptr<host::MachineDirectory> machine,
                                  unsigned index, pc::DriveDescription drive, host::OpenImage* source);
// Removes the files a drive no longer in `description` had in the machine: its own image, its
// format state and its defect list (unless the other drive shares it); an attached file stays.
void removeDriveFiles(const std::string& directory, const pc::MachineDescription& description, unsigned index,
                      const pc::DriveDescription& old);

}  // namespace korvel::tools
