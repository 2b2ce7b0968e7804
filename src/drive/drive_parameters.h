// Loading the working drive parameters from the BIOS drive-type table, and restoring the start-up set.
#pragma once

#include "core/program.h"

namespace korvel {

// Start-up, inside its take-over of the drive tables: drive 0's parameters from its type (kept as
// the saved set and made active), and both drives' parking geometry.
void loadStartupParameters(Program& p);

// Loads the geometry fields of the current drive's type from the drive-type table.
void loadRomParameters(Program& p);

// tableNumber := the current drive's type.
void syncTableNumber(Program& p);

// biosDrive := 80h + currentDrive.
void selectBiosDrive(Program& p);

// Puts back the parameters saved at start-up with drive 0 current and its start-up type, and makes
// them active (the drive log follows in restoreStartupDrive).
void restoreSavedParameters(Program& p);

}  // namespace korvel
