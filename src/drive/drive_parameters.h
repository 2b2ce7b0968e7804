// Loading the working drive parameters from the BIOS drive-type table, and restoring the start-up set.
#pragma once

#include "drive/drive_context.h"

namespace korvel {

// Start-up, inside its take-over of the drive tables: drive 0's parameters from its type (kept as
// the saved set and made active), and both drives' parking geometry.
void loadStartupParameters(DriveContext& d);

// Loads the geometry fields of the current drive's type from the drive-type table.
void loadRomParameters(DriveContext& d);

// tableNumber := the current drive's type.
void syncTableNumber(DriveRecords& drive);

// biosDrive := 80h + currentDrive.
void selectBiosDrive(DriveRecords& drive);

// Puts back the parameters saved at start-up with drive 0 current and its start-up type, and makes
// them active (the drive log follows in restoreStartupDrive).
void restoreSavedParameters(DriveContext& d);

}  // namespace korvel
