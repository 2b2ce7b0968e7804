// The list display shared by the bad-track screen and the results screen.
#pragma once

#include <array>
#include <cstdint>

#include "ui/screen_context.h"
#include "data/data_records.h"

namespace korvel {

// The list's grid: seven columns of ten entries, from row 13 and column 4, the columns ten apart.
inline constexpr std::uint8_t TRACK_LIST_FIRST_ROW = 13;
inline constexpr std::uint8_t TRACK_LIST_ROWS = 10;
inline constexpr std::uint8_t TRACK_LIST_LAST_ROW = TRACK_LIST_FIRST_ROW + TRACK_LIST_ROWS - 1;
inline constexpr std::array<std::uint8_t, 7> TRACK_LIST_COLUMNS{4, 14, 24, 34, 44, 54, 64};

// Where slot `slot` of the list stands: slots run down each column, then on to the next.
struct TrackListCell {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
};
constexpr TrackListCell trackListCell(std::size_t slot) {
    return TrackListCell{static_cast<std::uint8_t>(TRACK_LIST_FIRST_ROW + slot % TRACK_LIST_ROWS),
                         static_cast<std::uint8_t>(TRACK_LIST_COLUMNS[0] + 10 * (slot / TRACK_LIST_ROWS))};
}

// "HD  CYL" and a rule under it above each column, in rows 11 and 12.
void showTrackListHeadings(ScreenContext& s);

// entryNumber 0: the whole list in seven columns of ten from row 13, column 4. entryNumber n
// above 0: entry n (slot n - 1) alone at the cursor the caller has set.
void showTrackList(ScreenContext& s, ConstTrackList list, std::uint16_t entryNumber);

}  // namespace korvel
