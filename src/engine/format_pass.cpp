#include "engine/format_pass.h"

#include "drive/drive_control.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "engine/track_operations.h"

namespace korvel {

void saveRetrySettings(Program& p) {
    DriveParameters& parameters = p.drive.parameters;
    p.engine.savedRetrySettings = {parameters.retriesDisabled(), parameters.eccRetriesDisabled()};
    parameters.setRetriesDisabled(0);
    parameters.setEccRetriesDisabled(0);
    makeParametersActive(p);
}

void restoreRetrySettings(Program& p) {
    DriveParameters& parameters = p.drive.parameters;
    parameters.setRetriesDisabled(p.engine.savedRetrySettings.retriesDisabled);
    parameters.setEccRetriesDisabled(p.engine.savedRetrySettings.eccRetriesDisabled);
    makeParametersActive(p);
}

std::uint8_t runFormatPass(Program& p, RunProgress& progress, std::uint16_t formatPass, std::uint16_t verifyPass) {
    // The BIOS's own retries are allowed while the drive is formatted.
    saveRetrySettings(p);
    const ActiveTablesScope formatting(p);
    buildFormatSectorTable(p.drive);  // one table serves every track of the pass
    progress.formatPassBegins(static_cast<std::uint16_t>(formatPass + 1), verifyPass);
    seekHome(p);

    const DriveParameters& parameters = p.drive.parameters;
    // Wide counters: a head or cylinder count from a file or a command cannot make them wrap.
    for (std::uint32_t cylinder = parameters.startCylinder(); cylinder < parameters.cylinders(); ++cylinder) {
        for (std::uint32_t head = 0; head < parameters.heads(); ++head) {
            const std::uint8_t status = formatTrack(p, static_cast<std::uint16_t>(cylinder),
                                                    static_cast<std::uint8_t>(head), p.drive.formatSectorTable);
            if (status != disk_status::OK) {
                restoreRetrySettings(p);
                return status;
            }
        }
    }
    restoreRetrySettings(p);
    progress.formatPassEnds();
    return disk_status::OK;
}

}  // namespace korvel
