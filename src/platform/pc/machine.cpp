/*
 * Builds a machine from its description and the given backends, and brings it to its power-on
 * state. The key source, clock and drive images are checked first, and a failure gives a
 * diagnostic instead of a machine; the constructor then wires the devices together and sets up the
 * disk vectors and controller. The devices keep referring to the key source, clock and images,
 * which must outlive the machine.
 */
#include "platform/pc/machine.h"

#include <utility>
#include <vector>

namespace korvel::pc {

namespace {

// Moves each drive's defect list out of `backends`, so a set of backends serves for one call. The
// first installedDrives() entries of the description must be filled, since they are dereferenced
// here.
Outcome<FixedDiskDrives> fixedDrives(const MachineDescription& description, MachineBackends& backends) {
    std::vector<FixedDiskDrive> drives;
    for (unsigned index = 0; index < description.installedDrives(); ++index) {
        const DriveDescription& drive = *description.drives[index];
        DiskImage* image = backends.images[index];
        if (image == nullptr) return Diagnostic{"", 0, "drive " + std::to_string(index) + " has no image"};
        if (!(image->geometry() == drive.geometry)) {
            return Diagnostic{"", 0, "drive " + std::to_string(index) + "'s image is not of the drive's geometry"};
        }
        drives.push_back(FixedDiskDrive{image, std::move(backends.defects[index]), drive.responding, drive.timing});
    }
    return fixedDiskDrives(std::move(drives));
}

}  // namespace

Outcome<std::unique_ptr<Machine>> Machine::assemble(const MachineDescription& description, MachineBackends backends) {
    if (backends.keys == nullptr) return Diagnostic{"", 0, "a machine needs a key source"};
    if (backends.clock == nullptr) return Diagnostic{"", 0, "a machine needs a clock"};
    auto drives = KORVEL_TRY(fixedDrives(description, backends));
    return std::unique_ptr<Machine>(
        new Machine(description, backends, *backends.keys, *backends.clock, std::move(drives)));
}

Machine::Machine(const MachineDescription& description, const MachineBackends& backends, KeySource& keys,
                 Clock& clock, FixedDiskDrives drives)
    : cmos_(description.cmosFixedDiskTypes()),
      video_(description.adapter),
      keyboard_(keys, video_),
      dos_(video_, clock, backends.dosDrives),
      programSegment_(backends.commandTail),
      disks_(memory_, clock, std::move(drives), description.seed),
      platform_{disks_, memory_, cmos_, video_, keyboard_, dos_, programSegment_} {
    powerOn(description);
}

void Machine::powerOn(const MachineDescription& description) {
    // Both vectors start on type 1's entry; then each installed drive's on its CMOS type.
    memory_.setVector(DRIVE_0_TABLE_VECTOR, driveTypeEntry(1));
    memory_.setVector(DRIVE_1_TABLE_VECTOR, driveTypeEntry(1));
    if (description.drives[0]) memory_.setVector(DRIVE_0_TABLE_VECTOR, driveTypeEntry(description.drives[0]->cmosType));
    if (description.drives[1]) memory_.setVector(DRIVE_1_TABLE_VECTOR, driveTypeEntry(description.drives[1]->cmosType));
    // Has to follow the vectors, because initialising a drive programs the controller from the
    // table its vector points at. The status is dropped: a drive that does not respond does not
    // stop the power-on.
    for (unsigned index = 0; index < description.installedDrives(); ++index) {
        disks_.initialiseDrive(biosDriveNumber(index));
    }
    // The initialising calls were logged too; the log starts empty, while the geometry they
    // programmed stays.
    disks_.clearCalls();
}

}  // namespace korvel::pc
