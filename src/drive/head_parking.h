// Parking the heads of the fixed drives on their last cylinder.
#pragma once

#include <cstdint>

#include "drive/drive_context.h"

namespace korvel {

// Parks drive 0 and, unless only one fixed drive was counted (fixedDriveCount, as start-up found
// it), drive 1, by their start-up geometry; the working parameters, the current drive and
// biosDrive are unchanged afterwards.
void parkHeads(DriveContext& d, std::uint8_t fixedDriveCount);

// Seeks every head of biosDrive to the last of `cylinders` of the working parameters.
void parkDrive(DriveContext& d);

}  // namespace korvel
