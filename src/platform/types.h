// Small value types shared by the platform interfaces: words, far addresses and register results.
#pragma once

#include <cstdint>
#include <span>

namespace korvel {

// The PC's 16-bit words are stored low byte first, in memory and in every byte record.
constexpr std::uint16_t readLittleEndian16(std::span<const std::uint8_t> at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
constexpr void writeLittleEndian16(std::span<std::uint8_t> at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
constexpr std::uint32_t readLittleEndian32(std::span<const std::uint8_t> at) {
    return readLittleEndian16(at) | (std::uint32_t{readLittleEndian16(at.subspan(2))} << 16);
}
constexpr void writeLittleEndian32(std::span<std::uint8_t> at, std::uint32_t value) {
    writeLittleEndian16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    writeLittleEndian16(at.subspan(2), static_cast<std::uint16_t>(value >> 16));
}

// A real-mode segment:offset address.
struct FarPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    constexpr std::uint32_t linear() const { return (std::uint32_t{segment} << 4) + offset; }
    friend constexpr bool operator==(FarPointer, FarPointer) = default;
};

// What a DOS call leaves behind: the carry flag and AX (a result on success, the DOS error code
// on failure).
struct DosResult {
    bool carry = false;
    std::uint16_t ax = 0;

    constexpr bool failed() const { return carry; }
    constexpr std::uint16_t errorCode() const { return ax; }
};

// DOS error codes the program and the emulation use by name.
namespace dos_error {
inline constexpr std::uint16_t INVALID_FUNCTION = 1;
inline constexpr std::uint16_t FILE_NOT_FOUND = 2;
inline constexpr std::uint16_t PATH_NOT_FOUND = 3;
inline constexpr std::uint16_t TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint16_t ACCESS_DENIED = 5;
inline constexpr std::uint16_t INVALID_HANDLE = 6;
inline constexpr std::uint16_t INVALID_ACCESS_CODE = 12;
inline constexpr std::uint16_t INVALID_DRIVE = 15;
inline constexpr std::uint16_t NO_MORE_FILES = 18;
}  // namespace dos_error

}  // namespace korvel
