/*
 * Assembles a machine from its description and backends, then puts it in its power-on state. The
 * backends are checked by helpers called from the constructor's initialiser list, so a missing one
 * throws before the machine exists. Members are built in the order the header declares them, which
 * puts memory and video ahead of the parts that are handed them.
 */
#include "platform/pc/machine.h"

#include <stdexcept>
#include <vector>

namespace korvel::pc {

namespace {

std::vector<FixedDiskDrive> fixedDrives(const MachineDescription& description, MachineBackends& backends) {
    std::vector<FixedDiskDrive> drives;
    for (unsigned index = 0; index < description.installedDrives(); ++index) {
        // installedDrives() gives 2 whenever drive 1 is set, so this relies on drive 0 being set
        // as well, a rule parseMachineDescription() enforces.
        const DriveDescription& drive = *description.drives[index];
        DiskImage* image = backends.images[index];
        if (image == nullptr) throw std::invalid_argument("drive " + std::to_string(index) + " has no image");
        if (!(image->geometry() == drive.geometry)) {
            throw std::invalid_argument("drive " + std::to_string(index) + "'s image is not of the drive's geometry");
        }
        // Moves the defect list out of `backends`, which the constructor holds by value; that
        // entry must not be read again afterwards.
        drives.push_back(FixedDiskDrive{image, std::move(backends.defects[index]), drive.responding, drive.timing});
    }
    return drives;
}

// The null check comes before the dereference, so the keyboard's reference member is bound to a
// real object or construction stops.
KeySource& keysOf(const MachineBackends& backends) {
    if (backends.keys == nullptr) throw std::invalid_argument("a machine needs a key source");
    return *backends.keys;
}

Clock& clockOf(const MachineBackends& backends) {
    if (backends.clock == nullptr) throw std::invalid_argument("a machine needs a clock");
    return *backends.clock;
}

}  // namespace

Machine::Machine(const MachineDescription& description, MachineBackends backends)
    : cmos_(description.cmosFixedDiskTypes()),
      video_(description.adapter),
      keyboard_(keysOf(backends), video_),
      dos_(video_, clockOf(backends), backends.dosDrives),
      programSegment_(backends.commandTail),
      disks_(memory_, clockOf(backends), fixedDrives(description, backends), description.seed),
      platform_{disks_, memory_, cmos_, video_, keyboard_, dos_, programSegment_} {
    // Runs in the constructor body because it uses memory_ and disks_, which must both be built by
    // then.
    powerOn(description);
}

void Machine::powerOn(const MachineDescription& description) {
    // Both vectors start on type 1's entry; then each installed drive's on its CMOS type.
    memory_.setVector(DRIVE_0_TABLE_VECTOR, driveTypeEntry(1));
    memory_.setVector(DRIVE_1_TABLE_VECTOR, driveTypeEntry(1));
    // Tests each slot itself, so the vector of a drive that is not installed keeps type 1's entry.
    if (description.drives[0]) memory_.setVector(DRIVE_0_TABLE_VECTOR, driveTypeEntry(description.drives[0]->cmosType));
    if (description.drives[1]) memory_.setVector(DRIVE_1_TABLE_VECTOR, driveTypeEntry(description.drives[1]->cmosType));
    for (unsigned index = 0; index < description.installedDrives(); ++index) {
        disks_.initialiseDrive(biosDriveNumber(index));
    }
    disks_.clearCalls();
}

}  // namespace korvel::pc
