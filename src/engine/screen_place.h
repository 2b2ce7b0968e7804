// Placing text on the PERFORM TEST and results screens by final row and column.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/screen_context.h"
#include "ui/screen_output.h"

namespace korvel {

// The blink bit of an IBM text attribute: alarms are the highlight attribute with it set.
inline constexpr std::uint8_t BLINK = 0x80;

inline std::uint8_t alarmAttribute(const ScreenContext& s) {
    return static_cast<std::uint8_t>(s.ui.colours.highlight | BLINK);
}

// A value below 100 as two digits, a "0" first when below 10 (the hundredths of a minute).
inline void printTwoDigits(ScreenContext& s, std::uint8_t value) {
    if (value < 10) printString(s, "0$", s.ui.colours.normalText);
    printNumber(s, value);
}

}  // namespace korvel
