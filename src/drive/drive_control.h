// Moving the heads home and resetting the BIOS drive in biosDrive.
#pragma once

#include <cstdint>

#include "drive/drive_context.h"

namespace korvel {

// One seek per head of the working parameters, from the highest head down to head 0, to the
// cylinder given, on biosDrive. Head counts above 256 are sought only up to head 255, the most
// the head byte can name, so that no head number wraps.
void seekEveryHead(DriveContext& d, std::uint16_t cylinder);

// One seek to cylinder 0 per head, from the highest head down to head 0.
void seekHome(DriveContext& d);

// Resets biosDrive with retries on, verifies its first track, recalibrates the other drive and
// makes the parameters active again. No status is examined.
void resetDrive(DriveContext& d);

}  // namespace korvel
