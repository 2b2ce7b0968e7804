// The list display shared by the bad-track screen and the results screen.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "data/data_records.h"

namespace korvel {

// entryNumber 0: the whole list in seven columns of ten from row 13, column 4. entryNumber n
// above 0: entry n (slot n - 1) alone at the cursor the caller has set.
void showTrackList(Program& p, ConstTrackList list, std::uint16_t entryNumber);

}  // namespace korvel
