// The emulated machine's real-mode address space as the program reads it: the interrupt vector
// table, the BIOS data area, the BIOS ROM with the AT drive-type table, and blocks of the
// program's own data made addressable so that the BIOS can be pointed at them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/fixed_disk.h"
#include "platform/memory.h"
#include "platform/pc/memory_block.h"

namespace korvel::pc {

// The AT BIOS drive-type table: 16-byte entries, type t at F000:E3F1h + 16 x t.
inline constexpr FarPointer DRIVE_TYPE_TABLE{0xF000, 0xE401};
constexpr FarPointer driveTypeEntry(unsigned type) {
    return FarPointer{0xF000, static_cast<std::uint16_t>(0xE3F1 + FixedDiskParameterTable::SIZE * type)};
}
inline constexpr unsigned DRIVE_TYPE_COUNT = 15;  // types 1 to 15; 15 is reserved (all zeros)

// The BIOS data byte at 0000:0465h: the value the BIOS last wrote to the mode-select register.
inline constexpr FarPointer MODE_SELECT_SHADOW{0x0000, 0x0465};
inline constexpr std::uint8_t MODE_SELECT_SHADOW_VALUE = 0x29;

inline constexpr std::uint16_t NO_WRITE_PRECOMPENSATION = 0xFFFF;

// One AT drive type as the ROM table holds it (17 sectors per track for every type).
struct AtDriveType {
    std::uint16_t cylinders = 0;
    std::uint8_t heads = 0;
    std::uint16_t writePrecompensation = 0;
    std::uint16_t landingZone = 0;
    std::uint8_t control = 0;
    std::uint8_t sectorsPerTrack = 0;
};

// Types 1 to 15 of the IBM AT (index 0 is type 1); type 15 is reserved and all zeros.
inline constexpr std::array<AtDriveType, DRIVE_TYPE_COUNT> AT_DRIVE_TYPES{{
    {306, 4, 128, 305, 0x00, 17},
    {615, 4, 300, 615, 0x00, 17},
    {615, 6, 300, 615, 0x00, 17},
    {940, 8, 512, 940, 0x00, 17},
    {940, 6, 512, 940, 0x00, 17},
    {615, 4, NO_WRITE_PRECOMPENSATION, 615, 0x00, 17},
    {462, 8, 256, 511, 0x00, 17},
    {733, 5, NO_WRITE_PRECOMPENSATION, 733, 0x00, 17},
    {900, 15, NO_WRITE_PRECOMPENSATION, 901, table_control::MORE_THAN_8_HEADS, 17},
    {820, 3, NO_WRITE_PRECOMPENSATION, 820, 0x00, 17},
    {855, 5, NO_WRITE_PRECOMPENSATION, 855, 0x00, 17},
    {855, 7, NO_WRITE_PRECOMPENSATION, 855, 0x00, 17},
    {306, 8, 128, 319, 0x00, 17},
    {733, 7, NO_WRITE_PRECOMPENSATION, 733, 0x00, 17},
    {},
}};

// The 16 bytes of a type in the AT fixed-disk parameter table layout.
std::array<std::uint8_t, FixedDiskParameterTable::SIZE> driveTypeTableBytes(const AtDriveType& type);

class MemoryMap : public MemoryService {
public:
    // The power-on contents: vectors 41h and 46h both on type 1's entry (the machine then points
    // them at the drives' own types), the mode-select byte, the ROM drive-type table.
    MemoryMap();

    FarPointer getVector(std::uint8_t number) override;
    void setVector(std::uint8_t number, FarPointer target) override;
    void read(FarPointer from, std::span<std::uint8_t> out) override;
    std::uint8_t readByte(FarPointer at) override;
    FarPointer mapProgramData(std::span<std::uint8_t> block) override;

    // The segment in which program data blocks are made addressable.
    static constexpr std::uint16_t PROGRAM_DATA_SEGMENT = 0x1000;
    static constexpr std::size_t MAX_PROGRAM_BLOCKS = 16;

private:
    // Reads bytes that lie below the top of the address space.
    void readPiece(std::uint32_t start, std::span<std::uint8_t> out) const;

    struct ProgramBlock {
        std::span<std::uint8_t> bytes;
        std::uint32_t linear = 0;
    };

    MemoryBlock space_;  // the 1 MiB address space, set up once; a page costs only once touched
    std::array<ProgramBlock, MAX_PROGRAM_BLOCKS> blocks_{};
    std::size_t blockCount_ = 0;
    std::uint32_t nextProgramOffset_ = 0x0100;
};

}  // namespace korvel::pc
