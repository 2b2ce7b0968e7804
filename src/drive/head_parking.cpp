#include "drive/head_parking.h"

#include <algorithm>

#include "drive/drive_control.h"
#include "drive/parameter_tables.h"

namespace korvel {
namespace {

// The highest cylinder the 10-bit cylinder of an interrupt 13h seek can name.
constexpr std::uint16_t LAST_ENCODABLE_CYLINDER = 1023;

// Parks drive d by its start-up geometry. A geometry with no cylinders or no heads (a drive-type
// entry of zeros) names no track to park on: that drive is left alone.
void parkDriveByStartupGeometry(DriveContext& d, std::size_t index) {
    const ParkGeometry geometry = d.drive.parkGeometry[index];
    if (geometry.cylinders == 0 || geometry.heads == 0) return;
    DriveParameters& parameters = d.drive.parameters;
    parameters.setCylinders(geometry.cylinders);
    parameters.setHeads(geometry.heads);
    parameters.setCurrentDrive(static_cast<std::uint8_t>(index));
    d.drive.biosDrive = biosDriveNumber(index);
    makeParametersActive(d);
    const ActiveTablesScope parking(d);
    parkDrive(d);
}

}  // namespace

void parkHeads(DriveContext& d, std::uint8_t fixedDriveCount) {
    DriveRecords& drive = d.drive;
    const std::uint16_t cylinders = drive.parameters.cylinders();
    const std::uint16_t heads = drive.parameters.heads();
    const std::uint8_t currentDrive = drive.parameters.currentDrive();
    const std::uint8_t biosDrive = drive.biosDrive;

    parkDriveByStartupGeometry(d, 0);
    if (fixedDriveCount != 1) parkDriveByStartupGeometry(d, 1);

    drive.parameters.setCylinders(cylinders);
    drive.parameters.setHeads(heads);
    drive.parameters.setCurrentDrive(currentDrive);
    drive.biosDrive = biosDrive;
    makeParametersActive(d);
}

void parkDrive(DriveContext& d) {
    const DriveParameters& parameters = d.drive.parameters;
    if (parameters.cylinders() == 0) return;
    // Beyond cylinder 1023 the seek would wrap to a low cylinder; the last cylinder it reaches is used.
    const std::uint16_t lastCylinder =
        std::min<std::uint16_t>(static_cast<std::uint16_t>(parameters.cylinders() - 1), LAST_ENCODABLE_CYLINDER);
    seekEveryHead(d, lastCylinder);
}

}  // namespace korvel
