// The rules by which the help text is read: the separator and marker pairs, the end of a marker
// line, and finding a line of a section by its number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "help/help_records.h"
#include "ui/key_codes.h"

namespace korvel {

inline constexpr std::uint8_t HELP_SEPARATOR_BYTE = 0x3D;  // "==" on a line of its own
inline constexpr std::uint8_t HELP_MARKER_BYTE = 0x40;     // "@@" and an anchor number
inline constexpr std::uint8_t HELP_TEXT_END_BYTE = 0xFF;
// A line end is the CR and the byte after it (its LF).
inline constexpr std::size_t LINE_END_BYTES = 2;
// A separator pair's section begins behind the pair and its CR LF.
inline constexpr std::size_t SEPARATOR_LINE_BYTES = 4;

// The two bytes at position, both before end, are `pairByte` twice.
bool isHelpPairAt(const HelpDocument& document, std::size_t position, std::size_t end,
                  std::uint8_t pairByte);

// Behind the CR LF of the line holding position (a marker line), or end when no CR follows.
std::size_t helpLineEnd(const HelpDocument& document, std::size_t position, std::size_t end);

// The first byte and number of line `number` of the section, walked from its start; the
// section's start and line 1 for numbers below 2. Marker lines are neither shown nor counted.
HelpLine findHelpLine(const HelpDocument& document, const HelpSection& section,
                      std::uint16_t number);

}  // namespace korvel
