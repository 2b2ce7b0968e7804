// The interleaved sector tables that the format-track service takes.
#pragma once

#include "drive/drive_records.h"

namespace korvel {

// The table for the working sectorsPerTrack and interleave, all sectors good.
FormatSectorTable interleavedSectorTable(const DriveParameters& parameters);
// The same order with every one of the 17 entries flagged bad: what marks a whole track bad.
FormatSectorTable allBadSectorTable(const DriveParameters& parameters);

// The shared FormatSectorTable := interleavedSectorTable (start-up, and each format pass).
void buildFormatSectorTable(DriveRecords& drive);

}  // namespace korvel
