// Placing text on the PERFORM TEST and results screens by final row and column.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/program.h"
#include "ui/screen_output.h"

namespace korvel {

// The blink bit of an IBM text attribute: alarms are the highlight attribute with it set.
inline constexpr std::uint8_t BLINK = 0x80;

inline std::uint8_t alarmAttribute(const Program& p) {
    return static_cast<std::uint8_t>(p.ui.colours.highlight | BLINK);
}

// A value below 100 as two digits, a "0" first when below 10 (the hundredths of a minute).
inline void printTwoDigits(Program& p, std::uint8_t value) {
    if (value < 10) printString(p, "0$", p.ui.colours.normalText);
    printNumber(p, value);
}

}  // namespace korvel
