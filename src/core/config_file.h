// config.txt: the display settings, the colours and three test defaults at fixed line numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace korvel {

struct Program;

// The position of the first character of line n + 1 (after n line ends), or nothing when the
// line is missing: each line end must be found within 80 bytes of where its search starts.
std::optional<std::size_t> findConfigLine(std::span<const std::uint8_t> text, std::size_t n);

// The value after the next colon at or after `position`, up to the carriage return, and the
// position of that carriage return (where the next search for a colon starts). Nothing when no
// colon follows in the data read, or no carriage return after it: the setting then counts as
// missing.
struct ConfigValue {
    std::uint16_t value = 0;
    std::size_t next = 0;
};
std::optional<ConfigValue> readConfigValue(std::span<const std::uint8_t> text, std::size_t position);

// Reads config.txt (up to 1500 bytes): the adapter override and choice, and the interleave,
// number of formats and number of verifies of the drive parameters.
void readStartupConfig(Program& p);
// Reads the first 500 bytes of config.txt again and sets the colour scheme from lines 5 to 12.
void readConfigColours(Program& p);

}  // namespace korvel
