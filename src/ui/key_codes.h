// The characters and keyboard scan codes the program tells apart. An extended key arrives through
// DOS character input as 00h followed by its scan code.
#pragma once

#include <cstdint>

namespace korvel {

// The line ends of the texts the program reads and writes.
inline constexpr std::uint8_t CARRIAGE_RETURN = 0x0D;
inline constexpr std::uint8_t LINE_FEED = 0x0A;

}  // namespace korvel

namespace korvel::keys {

inline constexpr std::uint8_t EXTENDED = 0x00;
inline constexpr std::uint8_t BACKSPACE = 0x08;
inline constexpr std::uint8_t RETURN = CARRIAGE_RETURN;
inline constexpr std::uint8_t ESCAPE = 0x1B;

// Scan codes of extended keys.
inline constexpr std::uint8_t ALT_T = 0x14;
inline constexpr std::uint8_t ALT_S = 0x1F;
inline constexpr std::uint8_t ALT_D = 0x20;
inline constexpr std::uint8_t ALT_C = 0x2E;
inline constexpr std::uint8_t ALT_B = 0x30;
inline constexpr std::uint8_t F1 = 0x3B;
inline constexpr std::uint8_t F8 = 0x42;
inline constexpr std::uint8_t F10 = 0x44;
inline constexpr std::uint8_t HOME = 0x47;
inline constexpr std::uint8_t UP = 0x48;
inline constexpr std::uint8_t PAGE_UP = 0x49;
inline constexpr std::uint8_t LEFT = 0x4B;
inline constexpr std::uint8_t RIGHT = 0x4D;
inline constexpr std::uint8_t END = 0x4F;
inline constexpr std::uint8_t DOWN = 0x50;
inline constexpr std::uint8_t PAGE_DOWN = 0x51;
inline constexpr std::uint8_t INSERT = 0x52;
inline constexpr std::uint8_t DELETE = 0x53;
inline constexpr std::uint8_t SHIFT_F1 = 0x54;
inline constexpr std::uint8_t SHIFT_F4 = 0x57;

}  // namespace korvel::keys
