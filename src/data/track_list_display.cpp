#include "data/track_list_display.h"

#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t CYLINDER_SHIFT = 3;
constexpr std::uint8_t HEADING_ROW = 11;
constexpr std::uint8_t RULE_ROW = 12;
// Seven single horizontal lines (C4h) under each heading.
constexpr std::string_view RULE = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4$";

// The head text (up to its CR, at most the head field) at (row, column) and the cylinder text
// three columns to the right.
void showEntry(ScreenContext& s, ConstTrackList list, std::size_t slot, std::uint8_t row,
               std::uint8_t column) {
    const auto entry = list.subspan(trackSlotOffset(slot), BadTrackEntry::BYTES);
    printAt(s, row, column, asText(entry.first(BadTrackEntry::CYLINDER)));
    printAt(s, row, static_cast<std::uint8_t>(column + CYLINDER_SHIFT),
            asText(entry.subspan(BadTrackEntry::CYLINDER)));
}

}  // namespace

void showTrackList(ScreenContext& s, ConstTrackList list, std::uint16_t entryNumber) {
    if (entryNumber > 0) {
        const std::size_t slot = entryNumber - 1u;
        // An entry number past the list area shows nothing.
        if (trackSlotOffset(slot) + BadTrackEntry::BYTES > list.size()) return;
        if (list[trackSlotOffset(slot)] == LIST_END_MARK) return;
        const std::uint8_t row = s.ui.screen.cursorRow;
        const std::uint8_t column = s.ui.screen.cursorColumn;
        showEntry(s, list, slot, row, column);
        s.ui.screen.cursorColumn = column;
        return;
    }
    // Seven columns of ten: a 71st entry is not shown, and the scan never leaves the list area.
    for (std::size_t slot = 0; slot < TRACK_LIST_COLUMNS.size() * TRACK_LIST_ROWS; ++slot) {
        if (list[trackSlotOffset(slot)] == LIST_END_MARK) break;
        const TrackListCell cell = trackListCell(slot);
        showEntry(s, list, slot, cell.row, cell.column);
    }
}

void showTrackListHeadings(ScreenContext& s) {
    for (const std::uint8_t column : TRACK_LIST_COLUMNS) {
        printAt(s, HEADING_ROW, column, "HD  CYL$");
        printAt(s, RULE_ROW, column, RULE);
    }
}

}  // namespace korvel
