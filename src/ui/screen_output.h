// Text output at the cursor through the BIOS video service: the cursor, texts and numbers, and
// clearing the screen or part of a row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvel {

struct ScreenContext;

// Places the cursor at (cursorRow, cursorColumn) on page 0.
void setCursor(ScreenContext& s);
// Places the cursor at (cursorRow, column 12).
void setCursorToMenuColumn(ScreenContext& s);
// Adds 5 to cursorColumn (the field keeps it) and places the cursor there.
void setCursorIndented(ScreenContext& s);
// Moves the real cursor one column right, or to the next row past column 79.
void advanceCursor(ScreenContext& s);
// Carriage return and line feed through DOS console output; scrolls on row 24.
void newLine(ScreenContext& s);

// Writes text at the cursor up to its first "$", NUL or carriage return (or the end of the view),
// each character in attribute, wrapping to the next row after column 79.
// The bytes of a stored text field (or any typed or read bytes) as a text these operations take.
inline std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
void printString(ScreenContext& s, std::string_view text, std::uint8_t attribute);
// Requests (row, column) as the cursor position and places the cursor there.
void placeCursor(ScreenContext& s, std::uint8_t row, std::uint8_t column);
// placeCursor, then printString in the attribute (normalText when none is given).
void printAt(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::string_view text,
             std::uint8_t attribute);
void printAt(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::string_view text);
// placeCursor, then clearToLineEnd.
void clearRowFrom(ScreenContext& s, std::uint8_t row, std::uint8_t column);
// Writes value in decimal at the cursor in normalText, without leading zeros.
void printNumber(ScreenContext& s, std::uint16_t value);
// Writes a status as two upper-case hexadecimal digits at the cursor in normalText, high digit first.
void printHexByte(ScreenContext& s, std::uint8_t value);
// "THE ERROR CODE WAS : " and the status, one row below cursorRow, at cursorColumn.
void showErrorCodeLine(ScreenContext& s, std::uint8_t status);

// Each fills with blanks in the blank attribute and leaves the cursor where it is.
void clearScreen(ScreenContext& s);
// The cursor's row from the cursor's column through column 75.
void clearToLineEnd(ScreenContext& s);
// The cursor's row from the cursor's column through that column + cells (cells + 1 cells).
void clearCells(ScreenContext& s, std::uint8_t cells);

}  // namespace korvel
