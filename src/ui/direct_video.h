// Writes straight into page 0 of video memory in step with the display's retrace: single cells,
// texts, boxes and window fills, and the picture switched off and on around whole-screen copies.
#pragma once

#include <cstdint>
#include <string_view>

namespace korvel {

struct ScreenContext;

// Byte offset of the cell (row, column) in page 0.
constexpr std::uint16_t videoCellOffset(std::uint8_t row, std::uint8_t column) {
    return static_cast<std::uint16_t>(row * 160 + column * 2);
}

// Stores the character and attribute at offset at the start of a retrace interval. Offsets
// outside page 0 are not written.
void writeCellSynced(ScreenContext& s, std::uint16_t offset, std::uint8_t character,
                     std::uint8_t attribute);
// Waits for the start of a retrace interval.
void waitForRetrace(ScreenContext& s);
// Switches the picture off (mode-select bit 3 cleared) until videoOn.
void videoOff(ScreenContext& s);
void videoOn(ScreenContext& s);

// Writes text up to its "$" into consecutive cells from (cursorRow, cursorColumn) in
// directTextAttribute; the cursor does not move.
void writeStringDirect(ScreenContext& s, std::string_view text);
// A single-line box in boxAttribute around boxGeometry; the interior is not touched.
void drawBox(ScreenContext& s);
// Blanks in fillAttribute over the interior of boxGeometry.
void fillWindow(ScreenContext& s);

}  // namespace korvel
