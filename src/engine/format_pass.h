// One format pass over the test area, with the BIOS's retries allowed while it runs.
#pragma once

#include <cstdint>

#include "drive/drive_context.h"
#include "engine/engine_records.h"
#include "engine/run_progress.h"

namespace korvel {

// Keeps both retry switches, turns retries on and makes the parameters active.
void saveRetrySettings(DriveContext& d, SavedRetrySettings& saved);
// Puts both retry switches back and makes the parameters active.
void restoreRetrySettings(DriveContext& d, const SavedRetrySettings& saved);

// Formats every track of the test area once, the vectors on the active tables throughout: 0, or
// the status of the format call that failed.
// Its start and end are told to `progress`.
std::uint8_t runFormatPass(DriveContext& d, SavedRetrySettings& saved, RunProgress& progress, std::uint16_t formatPass,
                           std::uint16_t verifyPass);

}  // namespace korvel
