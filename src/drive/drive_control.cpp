#include "drive/drive_control.h"

#include <algorithm>

#include "drive/parameter_tables.h"
#include "platform/fixed_disk.h"

namespace korvel {
namespace {

// Head numbers the head byte of an interrupt 13h call can name.
constexpr unsigned HEAD_NUMBERS = 256;

}  // namespace

void seekEveryHead(Program& p, std::uint16_t cylinder) {
    const unsigned heads = std::min<unsigned>(p.drive.parameters.heads(), HEAD_NUMBERS);
    for (unsigned h = heads; h-- > 0;)
        p.platform.disk.seek(p.drive.biosDrive, DiskAddress::of(cylinder, static_cast<std::uint8_t>(h)));
}

void seekHome(Program& p) { seekEveryHead(p, 0); }

void resetDrive(Program& p) {
    DriveRecords& drive = p.drive;
    const std::uint8_t biosDrive = drive.biosDrive;
    const std::uint8_t retriesDisabled = drive.parameters.retriesDisabled();
    drive.parameters.setRetriesDisabled(0);
    makeParametersActive(p);
    {
        const ActiveTablesScope active(p);
        seekHome(p);
        p.platform.disk.reset(biosDrive);
        p.platform.disk.verifySectors(biosDrive, DiskAddress::of(0, 0), static_cast<std::uint8_t>(MAX_SECTORS_PER_TRACK));
    }
    drive.parameters.setRetriesDisabled(retriesDisabled);
    p.platform.disk.recalibrate(biosDrive ^ 1);  // the other drive: 80h gives 81h, 81h gives 80h
    makeParametersActive(p);
}

}  // namespace korvel
