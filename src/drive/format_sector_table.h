// The interleaved sector table that the format-track service takes.
#pragma once

#include "core/program.h"

namespace korvel {

// Builds the table from sectorsPerTrack and interleave, all sectors good.
void buildFormatSectorTable(Program& p);

// The same order with every one of the 17 entries flagged bad.
void markAllSectorsBad(Program& p);

}  // namespace korvel
