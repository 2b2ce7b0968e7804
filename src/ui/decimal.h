// Decimal numbers in memory: writing a value's digits into a text field, and reading a value
// from decimal text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvel {

struct Program;

constexpr bool isDecimalDigit(std::uint8_t character) { return character >= '0' && character <= '9'; }

// The digits of a 16-bit value, without leading zeros (one "0" for 0).
struct DecimalDigits {
    std::array<std::uint8_t, 5> digits{};
    std::size_t count = 0;

    std::span<const std::uint8_t> text() const { return std::span(digits).first(count); }
};
DecimalDigits decimalDigits(std::uint16_t value);

// Writes the digits of value at the start of destination and returns the position just after the
// last digit. A width other than 0 also closes a field of that width with carriage return and
// line feed in its last two bytes, leaving the bytes between as they were. Nothing is written
// outside destination.
std::size_t formatNumber(std::uint16_t value, std::span<std::uint8_t> destination,
                         std::uint8_t width);

// Where parseDecimal stopped: at the carriage return, at the first non-digit, or after the last
// character taken.
struct DecimalParse {
    std::uint16_t value = 0;
    std::size_t stop = 0;
};

// Reads decimal digits from text until a carriage return or after length characters (at least one
// character is examined while the text has one). Sets numberValid after each digit taken and
// clears it at a non-digit or a value above 65535; an empty text leaves it as it was.
DecimalParse parseDecimal(Program& p, std::span<const std::uint8_t> text, std::size_t length);
DecimalParse parseDecimal(Program& p, std::string_view text, std::size_t length);
// parseDecimal over the shared work buffer and its stored length, numberValid cleared first.
DecimalParse parseDecimalWork(Program& p);

}  // namespace korvel
