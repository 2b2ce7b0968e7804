// Small helpers for writing this folder's texts and stored text fields on the screen.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/program.h"

namespace korvel {

// The bytes of a stored text field as a text the screen output takes.
inline std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Sets cursorRow and cursorColumn, places the cursor there and writes the text.
void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text,
             std::uint8_t attribute);
void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text);  // normalText

// Places the cursor at the row and column and blanks the row from there to column 75.
void clearRowFrom(Program& p, std::uint8_t row, std::uint8_t column);

}  // namespace korvel
