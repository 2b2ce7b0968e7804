// Decimal numbers in memory: writing a value's digits into a text field, and reading a value
// from decimal text. Pure functions of their arguments, so that the tools read fields as the
// program does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/key_codes.h"
#include "ui/ui_records.h"

namespace korvel {

constexpr bool isDecimalDigit(std::uint8_t character) { return character >= '0' && character <= '9'; }

// The digits of a 16-bit value, without leading zeros (one "0" for 0).
struct DecimalDigits {
    std::array<std::uint8_t, 5> digits{};
    std::size_t count = 0;

    constexpr std::span<const std::uint8_t> text() const { return std::span(digits).first(count); }
};

constexpr DecimalDigits decimalDigits(std::uint16_t value) {
    DecimalDigits result;
    result.count = value >= 10000 ? 5 : value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    // The remainders of repeated division by 10, from the last digit back.
    for (std::size_t i = result.count; i-- > 0; value = static_cast<std::uint16_t>(value / 10)) {
        result.digits[i] = static_cast<std::uint8_t>('0' + value % 10);
    }
    return result;
}

// Writes the digits of value at the start of destination and returns the position just after the
// last digit. A width other than 0 also closes a field of that width with carriage return and
// line feed in its last two bytes, leaving the bytes between as they were. Nothing is written
// outside destination.
constexpr std::size_t formatNumber(std::uint16_t value, std::span<std::uint8_t> destination,
                                   std::uint8_t width) {
    const DecimalDigits digits = decimalDigits(value);
    const std::size_t written = std::min(digits.count, destination.size());
    std::copy_n(digits.digits.begin(), written, destination.begin());
    if (width >= 2 && width <= destination.size()) {
        destination[width - 2u] = CARRIAGE_RETURN;
        destination[width - 1u] = LINE_FEED;
    }
    return written;
}

// Where parseDecimal stopped: at the carriage return, at the first non-digit, or after the last
// character taken; the value of the digits taken, and whether it is a number: at least one digit,
// and neither a non-digit nor a value above 65535 stopped it.
struct DecimalParse {
    std::uint16_t value = 0;
    std::size_t stop = 0;
    bool valid = false;
};

// Reads decimal digits from text until a carriage return or after length characters (at least one
// character is examined while the text has one). Text is a view of bytes or of characters.
template <typename Text>
constexpr DecimalParse parseDecimalText(const Text& text, std::size_t length) {
    DecimalParse result;
    std::uint32_t value = 0;
    std::size_t n = 0;
    while (n < text.size()) {
        const auto character = static_cast<std::uint8_t>(text[n]);
        if (character == CARRIAGE_RETURN) break;
        if (!isDecimalDigit(character)) {
            result.valid = false;
            break;
        }
        value = value * 10 + (character - '0');
        if (value > 0xFFFF) {
            result.valid = false;
            break;
        }
        result.value = static_cast<std::uint16_t>(value);
        ++n;
        result.valid = true;
        if (n >= length) break;
    }
    result.stop = n;
    return result;
}

constexpr DecimalParse parseDecimal(std::span<const std::uint8_t> text, std::size_t length) {
    return parseDecimalText(text, length);
}
constexpr DecimalParse parseDecimal(std::string_view text, std::size_t length) {
    return parseDecimalText(text, length);
}

// parseDecimal over a work buffer's text and its stored length.
constexpr DecimalParse parseDecimal(const DecimalWorkBuffer& buffer) {
    return parseDecimal(std::span<const std::uint8_t>(buffer.text), buffer.length);
}

}  // namespace korvel
