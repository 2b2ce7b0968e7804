// Code page 437 as the terminal shows it: every byte of a text cell has a Unicode glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::host {

// The glyph of a character byte; 00h shows as a blank.
char32_t cp437Glyph(std::uint8_t character);

// The character byte whose glyph is `glyph` (the blank gives 20h), if code page 437 has it.
std::optional<std::uint8_t> cp437Character(char32_t glyph);

// The character of the VT100 line-drawing set (ACS: 'q' a horizontal line, 'l' an upper left
// corner, ...) that draws a character byte, if the set has one; double lines become single ones.
std::optional<char> cp437LineDrawing(std::uint8_t character);

// A readable 7-bit ASCII form of a character byte, for a terminal that can show nothing else:
// accented letters without their accents, lines as '-', '|' and '+', blocks as '#'.
char cp437Ascii(std::uint8_t character);

// Appends the UTF-8 bytes of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace korvel::host
