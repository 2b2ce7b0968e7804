// IBM text attributes as a terminal can show them.
#pragma once

#include <cstdint>

#include "platform/pc/video_adapter.h"

namespace korvel::host {

// Colours in ANSI order (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white);
// 8 to 15 are their bright forms.
struct CellStyle {
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
    bool underline = false;
    bool reverse = false;
    bool bold = false;
    bool blink = false;
    bool hidden = false;  // the character is not shown at all
    friend constexpr bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The IBM colour number (bit 0 blue, bit 1 green, bit 2 red, bit 3 intensity) in ANSI order.
constexpr std::uint8_t ansiColour(std::uint8_t ibmColour) {
    // Red and blue trade places; green and intensity stay.
    return static_cast<std::uint8_t>((ibmColour & 0x0A) | ((ibmColour & 0x01) << 2) | ((ibmColour & 0x04) >> 2));
}

// How a cell of the given attribute looks on the adapter: in colour, foreground and background
// (bit 7 blinks); on monochrome white on black with underline (foreground 1), reverse (70h),
// intensity (bit 3) and blink (bit 7).
CellStyle styleOf(std::uint8_t attribute, pc::AdapterKind adapter);

}  // namespace korvel::host
