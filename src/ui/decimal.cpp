/*
 * Converts 16-bit values to decimal text and back. Writing goes through decimalDigits, whose
 * digits formatNumber copies into a field; reading ends in one parseDecimal loop, which returns
 * the value and stopping place and reports validity through the shared numberValid flag.
 */
#include "ui/decimal.h"

#include <algorithm>

#include "core/program.h"
#include "ui/key_codes.h"

namespace korvel {

DecimalDigits decimalDigits(std::uint16_t value) {
    DecimalDigits result;
    result.count = value >= 10000 ? 5 : value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
    // The remainders of repeated division by 10, from the last digit back.
    for (std::size_t i = result.count; i-- > 0; value = static_cast<std::uint16_t>(value / 10)) {
        result.digits[i] = static_cast<std::uint8_t>('0' + value % 10);
    }
    return result;
}

std::size_t formatNumber(std::uint16_t value, std::span<std::uint8_t> destination,
                         std::uint8_t width) {
    const DecimalDigits digits = decimalDigits(value);
    const std::size_t written = std::min(digits.count, destination.size());
    std::copy_n(digits.digits.begin(), written, destination.begin());
    // The line end goes in after the digits, so a width must exceed the digit count by two to keep
    // them whole: 305 needs at least 5.
    if (width >= 2 && width <= destination.size()) {
        destination[width - 2u] = CARRIAGE_RETURN;
        destination[width - 1u] = LINE_FEED;
    }
    return written;
}

DecimalParse parseDecimal(Program& p, std::span<const std::uint8_t> text, std::size_t length) {
    DecimalParse result;
    std::uint32_t value = 0;
    std::size_t n = 0;
    while (n < text.size()) {
        const std::uint8_t character = text[n];
        if (character == CARRIAGE_RETURN) break;
        if (!isDecimalDigit(character)) {
            p.ui.numberValid = false;
            break;
        }
        value = value * 10 + (character - '0');
        // The 32-bit sum cannot wrap before this test. For 65536 the result keeps 6553 and stop is
        // 4, at the digit that did not fit.
        if (value > 0xFFFF) {
            p.ui.numberValid = false;
            break;
        }
        result.value = static_cast<std::uint16_t>(value);
        ++n;
        p.ui.numberValid = true;
        if (n >= length) break;
    }
    result.stop = n;
    return result;
}

DecimalParse parseDecimal(Program& p, std::string_view text, std::size_t length) {
    return parseDecimal(
        p, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), length);
}

DecimalParse parseDecimalWork(Program& p) {
    // Needed because an empty text or a leading carriage return leaves the flag untouched, and an
    // earlier success would otherwise show through.
    p.ui.numberValid = false;
    return parseDecimal(p, std::span<const std::uint8_t>(p.ui.workBuffer.text),
                        p.ui.workBuffer.length);
}

}  // namespace korvel
