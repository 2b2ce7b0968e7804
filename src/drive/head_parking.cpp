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
void parkDriveByStartupGeometry(Program& p, std::size_t d) {
    const ParkGeometry geometry = p.drive.parkGeometry[d];
    if (geometry.cylinders == 0 || geometry.heads == 0) return;
    DriveParameters& parameters = p.drive.parameters;
    parameters.setCylinders(geometry.cylinders);
    parameters.setHeads(geometry.heads);
    parameters.setCurrentDrive(static_cast<std::uint8_t>(d));
    p.drive.biosDrive = biosDriveNumber(d);
    makeParametersActive(p);
    const ActiveTablesScope parking(p);
    parkDrive(p);
}

}  // namespace

void parkHeads(Program& p) {
    DriveRecords& drive = p.drive;
    const std::uint16_t cylinders = drive.parameters.cylinders();
    const std::uint16_t heads = drive.parameters.heads();
    const std::uint8_t currentDrive = drive.parameters.currentDrive();
    const std::uint8_t biosDrive = drive.biosDrive;

    parkDriveByStartupGeometry(p, 0);
    if (p.core.fixedDriveCount != 1) parkDriveByStartupGeometry(p, 1);

    drive.parameters.setCylinders(cylinders);
    drive.parameters.setHeads(heads);
    drive.parameters.setCurrentDrive(currentDrive);
    drive.biosDrive = biosDrive;
    makeParametersActive(p);
}

void parkDrive(Program& p) {
    const DriveParameters& parameters = p.drive.parameters;
    if (parameters.cylinders() == 0) return;
    // Beyond cylinder 1023 the seek would wrap to a low cylinder; the last cylinder it reaches is used.
    const std::uint16_t lastCylinder =
        std::min<std::uint16_t>(static_cast<std::uint16_t>(parameters.cylinders() - 1), LAST_ENCODABLE_CYLINDER);
    seekEveryHead(p, lastCylinder);
}

}  // namespace korvel
