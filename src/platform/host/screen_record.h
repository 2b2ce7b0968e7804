// The screen record: what page 0 and the BIOS cursor showed at one moment, as text. Each record
// is 25 lines of 80 characters (UTF-8), 25 lines of 160 hexadecimal digits (the attribute bytes
// of each row), "cursor ROW COLUMN" and a line "--".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "platform/pc/video_adapter.h"
#include "platform/video.h"

namespace korvel::host {

struct ScreenRecord {
    std::array<std::array<char32_t, pc::TEXT_COLUMNS>, pc::TEXT_ROWS> glyphs{};
    std::array<std::array<std::uint8_t, pc::TEXT_COLUMNS>, pc::TEXT_ROWS> attributes{};
    CursorPosition cursor;

    // The glyphs of `length` cells from (row, column) as UTF-8, cut at the end of the row.
    std::string text(unsigned row, unsigned column, unsigned length) const;
    std::string row(unsigned row) const;
    std::uint8_t attribute(unsigned row, unsigned column) const;

    friend bool operator==(const ScreenRecord& a, const ScreenRecord& b) {
        return a.glyphs == b.glyphs && a.attributes == b.attributes && a.cursor.row == b.cursor.row &&
               a.cursor.column == b.cursor.column;
    }
};

ScreenRecord recordScreen(std::span<const std::uint8_t, pc::PAGE_BYTES> page, CursorPosition cursor);

std::string formatScreenRecord(const ScreenRecord& record);

// Every record of a screen file, or on a malformed one a message naming the line.
Outcome<std::vector<ScreenRecord>> parseScreenRecords(std::string_view text);

}  // namespace korvel::host
