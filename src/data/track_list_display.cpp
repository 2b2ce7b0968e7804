#include "data/track_list_display.h"

#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t FIRST_ROW = 13;
constexpr std::uint8_t FIRST_COLUMN = 4;
constexpr std::uint8_t ROWS_PER_COLUMN = 10;
constexpr std::uint8_t COLUMN_STRIDE = 10;
constexpr std::uint8_t COLUMN_LIMIT = 72;  // seven columns: 4, 14, ..., 64
constexpr std::uint8_t CYLINDER_SHIFT = 3;

// The head text (up to its CR, at most the head field) at (row, column) and the cylinder text
// three columns to the right.
void showEntry(Program& p, ConstTrackList list, std::size_t slot, std::uint8_t row,
               std::uint8_t column) {
    const auto entry = list.subspan(trackSlotOffset(slot), BadTrackEntry::BYTES);
    printAt(p, row, column, asText(entry.first(BadTrackEntry::CYLINDER)));
    printAt(p, row, static_cast<std::uint8_t>(column + CYLINDER_SHIFT),
            asText(entry.subspan(BadTrackEntry::CYLINDER)));
}

}  // namespace

void showTrackList(Program& p, ConstTrackList list, std::uint16_t entryNumber) {
    if (entryNumber > 0) {
        const std::size_t slot = entryNumber - 1u;
        // An entry number past the list area shows nothing.
        if (trackSlotOffset(slot) + BadTrackEntry::BYTES > list.size()) return;
        if (list[trackSlotOffset(slot)] == LIST_END_MARK) return;
        const std::uint8_t row = p.ui.screen.cursorRow;
        const std::uint8_t column = p.ui.screen.cursorColumn;
        showEntry(p, list, slot, row, column);
        p.ui.screen.cursorColumn = column;
        return;
    }
    std::uint8_t row = FIRST_ROW;
    std::uint8_t column = FIRST_COLUMN;
    // Seven columns of ten: a 71st entry is not shown, and the scan never leaves the list area.
    for (std::size_t slot = 0; column < COLUMN_LIMIT; ++slot) {
        if (list[trackSlotOffset(slot)] == LIST_END_MARK) break;
        showEntry(p, list, slot, row, column);
        if (++row == FIRST_ROW + ROWS_PER_COLUMN) {
            row = FIRST_ROW;
            column = static_cast<std::uint8_t>(column + COLUMN_STRIDE);
        }
    }
}

}  // namespace korvel
