#include "drive/drive_parameters.h"

#include <algorithm>

#include "drive/parameter_tables.h"

namespace korvel {
namespace {

// The drive type of the current drive; a type outside the 15 entries of the drive-type table
// is read as the nearest one, so that no entry after the table is read.
std::uint16_t currentDriveType(const DriveRecords& drive) {
    const std::uint16_t type = drive.driveTypes.type[drive.parameters.driveIndex()];
    return std::clamp<std::uint16_t>(type, 1, MAX_TABLE_NUMBER);
}

void keepParkGeometry(DriveRecords& drive, std::size_t d) {
    drive.parkGeometry[d] = ParkGeometry{drive.parameters.cylinders(), drive.parameters.heads()};
}

}  // namespace

void loadStartupParameters(DriveContext& d) {
    DriveRecords& drive = d.drive;
    drive.parameters.setRetriesDisabled(1);
    drive.parameters.setCurrentDrive(0);
    loadRomParameters(d);
    drive.savedParameters = drive.parameters;
    makeParametersActive(d);

    drive.parameters.setCurrentDrive(1);
    loadRomParameters(d);
    keepParkGeometry(drive, 1);
    drive.parameters.setCurrentDrive(0);
    loadRomParameters(d);
    keepParkGeometry(drive, 0);
}

void loadRomParameters(DriveContext& d) {
    DriveRecords& drive = d.drive;
    FarPointer at = drive.typeTableBase;
    at.offset = static_cast<std::uint16_t>(at.offset + FixedDiskParameterTable::SIZE * (currentDriveType(drive) - 1));
    FixedDiskParameterTable entry;
    d.memory.read(at, entry.bytes);

    DriveParameters& parameters = drive.parameters;
    parameters.setCylinders(entry.cylinders());
    parameters.setHeads(entry.heads());
    parameters.setWritePrecompCylinder(entry.writePrecompCylinder());
    drive.eccBurstLength = entry.eccBurstLength();
    drive.romWedgeSwitch = (entry.control() >> 4) & 3;  // the wedge switch is bits 4-5 of the control byte
    parameters.setWedgeSwitch(drive.romWedgeSwitch);
    parameters.setLandingZone(entry.landingZone());
    drive.romSectorsPerTrack = entry.sectorsPerTrack();
    parameters.setSectorsPerTrack(drive.romSectorsPerTrack);
}

void syncTableNumber(DriveRecords& drive) {
    drive.parameters.setTableNumber(drive.driveTypes.type[drive.parameters.driveIndex()]);
}

void selectBiosDrive(DriveRecords& drive) {
    // A drive number above 1 from a file or a command addresses drive 81h, the drive whose table it uses.
    drive.biosDrive = biosDriveNumber(drive.parameters.driveIndex());
}

void restoreSavedParameters(DriveContext& d) {
    DriveRecords& drive = d.drive;
    drive.parameters = drive.savedParameters;
    drive.driveTypes.type[0] = drive.driveTypes.startupType;
    drive.parameters.setTableNumber(drive.driveTypes.startupType);
    drive.parameters.setCurrentDrive(0);
    makeParametersActive(d);
    drive.parameters.setStartCylinder(0);
}

}  // namespace korvel
