#include "engine/format_pass.h"

#include "drive/drive_control.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "engine/track_operations.h"

namespace korvel {

void saveRetrySettings(DriveContext& d, SavedRetrySettings& saved) {
    DriveParameters& parameters = d.drive.parameters;
    saved = {parameters.retriesDisabled(), parameters.eccRetriesDisabled()};
    parameters.setRetriesDisabled(0);
    parameters.setEccRetriesDisabled(0);
    makeParametersActive(d);
}

void restoreRetrySettings(DriveContext& d, const SavedRetrySettings& saved) {
    DriveParameters& parameters = d.drive.parameters;
    parameters.setRetriesDisabled(saved.retriesDisabled);
    parameters.setEccRetriesDisabled(saved.eccRetriesDisabled);
    makeParametersActive(d);
}

std::uint8_t runFormatPass(DriveContext& d, SavedRetrySettings& saved, RunProgress& progress, std::uint16_t formatPass,
                           std::uint16_t verifyPass) {
    // The BIOS's own retries are allowed while the drive is formatted.
    saveRetrySettings(d, saved);
    const ActiveTablesScope formatting(d);
    buildFormatSectorTable(d.drive);  // one table serves every track of the pass
    progress.formatPassBegins(static_cast<std::uint16_t>(formatPass + 1), verifyPass);
    seekHome(d);

    const DriveParameters& parameters = d.drive.parameters;
    // Wide counters: a head or cylinder count from a file or a command cannot make them wrap.
    for (std::uint32_t cylinder = parameters.startCylinder(); cylinder < parameters.cylinders(); ++cylinder) {
        for (std::uint32_t head = 0; head < parameters.heads(); ++head) {
            const std::uint8_t status = formatTrack(d, static_cast<std::uint16_t>(cylinder),
                                                    static_cast<std::uint8_t>(head), d.drive.formatSectorTable);
            if (status != disk_status::OK) {
                restoreRetrySettings(d, saved);
                return status;
            }
        }
    }
    restoreRetrySettings(d, saved);
    progress.formatPassEnds();
    return disk_status::OK;
}

}  // namespace korvel
