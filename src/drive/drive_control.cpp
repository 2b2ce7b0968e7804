#include "drive/drive_control.h"

#include <algorithm>

#include "drive/parameter_tables.h"
#include "platform/fixed_disk.h"

namespace korvel {
namespace {

// Head numbers the head byte of an interrupt 13h call can name.
constexpr unsigned HEAD_NUMBERS = 256;

}  // namespace

void seekEveryHead(DriveContext& d, std::uint16_t cylinder) {
    const unsigned heads = std::min<unsigned>(d.drive.parameters.heads(), HEAD_NUMBERS);
    for (unsigned h = heads; h-- > 0;)
        d.disk.seek(d.drive.biosDrive, DiskAddress::of(cylinder, static_cast<std::uint8_t>(h)));
}

void seekHome(DriveContext& d) { seekEveryHead(d, 0); }

void resetDrive(DriveContext& d) {
    DriveRecords& drive = d.drive;
    const std::uint8_t biosDrive = drive.biosDrive;
    const std::uint8_t retriesDisabled = drive.parameters.retriesDisabled();
    drive.parameters.setRetriesDisabled(0);
    makeParametersActive(d);
    {
        const ActiveTablesScope active(d);
        seekHome(d);
        d.disk.reset(biosDrive);
        d.disk.verifySectors(biosDrive, DiskAddress::of(0, 0), static_cast<std::uint8_t>(MAX_SECTORS_PER_TRACK));
    }
    drive.parameters.setRetriesDisabled(retriesDisabled);
    d.disk.recalibrate(biosDrive ^ 1);  // the other drive: 80h gives 81h, 81h gives 80h
    makeParametersActive(d);
}

}  // namespace korvel
