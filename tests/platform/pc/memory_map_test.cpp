/*
 * Checks the PC's memory as the BIOS and a program see it through segment:offset addresses: the
 * ROM drive type table, the interrupt vectors, a byte of the BIOS data area and blocks of the
 * program's own data. Each test starts from a fresh map in its power-on state. The parts meet in
 * the drive table vectors, which point at a ROM entry at power-on and can be turned to a block the
 * program has mapped, whose bytes are then read in place.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <tuple>

#include "platform/pc/memory_map.h"

namespace korvel::pc {
namespace {

using Entry = std::array<std::uint8_t, 16>;

// Compares raw bytes, so a field at the wrong offset or in the wrong byte order shows up. In type
// 1, 0x32 0x01 is 0x0132 = 306 cylinders, 0x80 0x00 is precompensation from cylinder 128 and 0x31
// 0x01 is landing zone 305.
TEST(MemoryMap, DriveTypeTableHoldsTheAtEntriesInTheirLayout) {
    // cylinders (LE), heads, reduced write current (LE), precompensation (LE), ECC burst, control,
    // three time-outs, landing zone (LE), sectors per track, reserved.
    struct Case { unsigned type; Entry bytes; };
    // Type 15 has an entry of its own in the table, but it is all zeros.
    const Case cases[] = {
        {1, {0x32, 0x01, 0x04, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x01, 0x11, 0x00}},
        {2, {0x67, 0x02, 0x04, 0x00, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x02, 0x11, 0x00}},
        {6, {0x67, 0x02, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x67, 0x02, 0x11, 0x00}},
        {7, {0xCE, 0x01, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x11, 0x00}},
        {9, {0x84, 0x03, 0x0F, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x08, 0x00, 0x00, 0x00, 0x85, 0x03, 0x11, 0x00}},
        {13, {0x32, 0x01, 0x08, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x01, 0x11, 0x00}},
        {14, {0xDD, 0x02, 0x07, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xDD, 0x02, 0x11, 0x00}},
        {15, {}},
    };
    MemoryMap memory;
    for (const Case& c : cases) {
        Entry read{};
        memory.read(driveTypeEntry(c.type), read);
        EXPECT_EQ(read, c.bytes) << "type " << c.type;
    }
    Entry first{};
    memory.read(DRIVE_TYPE_TABLE, first);
    EXPECT_EQ(first, cases[0].bytes) << "the table starts with type 1";
}

// Covers types 1 to 14 by value, where the test above compares whole entries for a few of them.
TEST(MemoryMap, EveryAtTypeHasItsGeometryPrecompensationLandingZoneAndControlByte) {
    struct Case { unsigned type, cylinders, heads, precompensation, landingZone, control; };
    // Both bytes of the precompensation word are 0xFF in a type that uses none.
    constexpr unsigned NONE = 0xFFFF;
    const Case cases[] = {
        {1, 306, 4, 128, 305, 0},   {2, 615, 4, 300, 615, 0},   {3, 615, 6, 300, 615, 0},
        {4, 940, 8, 512, 940, 0},   {5, 940, 6, 512, 940, 0},   {6, 615, 4, NONE, 615, 0},
        {7, 462, 8, 256, 511, 0},   {8, 733, 5, NONE, 733, 0},  {9, 900, 15, NONE, 901, 0x08},
        {10, 820, 3, NONE, 820, 0}, {11, 855, 5, NONE, 855, 0}, {12, 855, 7, NONE, 855, 0},
        {13, 306, 8, 128, 319, 0},  {14, 733, 7, NONE, 733, 0},
    };
    MemoryMap memory;
    for (const Case& c : cases) {
        Entry e{};
        memory.read(driveTypeEntry(c.type), e);
        // Low byte first: 0x67 and 0x02 make 0x0267 = 615. The bytes are widened before the shift,
        // and the braces refuse a narrowing conversion.
        const auto word = [&](std::size_t at) { return unsigned{e[at]} | unsigned{e[at + 1]} << 8; };
        const Case read{c.type, word(0), e[2], word(5), word(12), e[8]};
        // Case has no operator==, so the fields are tied into tuples to compare them.
        EXPECT_EQ(std::tie(read.cylinders, read.heads, read.precompensation, read.landingZone, read.control),
                  std::tie(c.cylinders, c.heads, c.precompensation, c.landingZone, c.control))
            << "type " << c.type;
        EXPECT_EQ(e[14], 17) << "type " << c.type;
        // Reduced write current, ECC burst, the three time-outs and the reserved byte are 0.
        for (const std::size_t at : {3, 4, 7, 9, 10, 11, 15}) EXPECT_EQ(e[at], 0) << "type " << c.type << ", byte " << at;
    }
}

TEST(MemoryMap, VectorsAreOffsetThenSegmentInTheVectorTable) {
    MemoryMap memory;
    // F000:E401 is where the entry of type 1 lies, and both vectors hold it before any drive is
    // set up.
    EXPECT_EQ(memory.getVector(DRIVE_0_TABLE_VECTOR), (FarPointer{0xF000, 0xE401})) << "power-on: type 1";
    EXPECT_EQ(memory.getVector(DRIVE_1_TABLE_VECTOR), (FarPointer{0xF000, 0xE401})) << "power-on: type 1";

    memory.setVector(DRIVE_1_TABLE_VECTOR, FarPointer{0x1234, 0xABCD});
    EXPECT_EQ(memory.getVector(DRIVE_1_TABLE_VECTOR), (FarPointer{0x1234, 0xABCD}));
    std::array<std::uint8_t, 4> raw{};
    // A vector takes four bytes, so vector 46h starts at 46h * 4 = 118h in segment 0.
    memory.read(FarPointer{0x0000, 0x46 * 4}, raw);
    // Offset ABCDh comes first and segment 1234h second, each low byte first.
    EXPECT_EQ(raw, (std::array<std::uint8_t, 4>{0xCD, 0xAB, 0x34, 0x12}));
    EXPECT_EQ(memory.getVector(DRIVE_0_TABLE_VECTOR), (FarPointer{0xF000, 0xE401})) << "its neighbour is untouched";
}

TEST(MemoryMap, ModeSelectByteOfTheBiosDataArea) {
    MemoryMap memory;
    EXPECT_EQ(memory.readByte(FarPointer{0x0000, 0x0465}), 0x29);
    // 40h * 16 + 65h = 465h, the linear address read on the line before.
    EXPECT_EQ(memory.readByte(FarPointer{0x0040, 0x0065}), 0x29) << "the same byte through segment 40h";
}

// A mapped block is the caller's own array and not a copy of it, so the array must stay alive for
// as long as the map may read it.
TEST(MemoryMap, ProgramBlocksAreReadLiveThroughAVector) {
    MemoryMap memory;
    std::array<std::uint8_t, 16> table{};
    std::array<std::uint8_t, 5> other{1, 2, 3, 4, 5};
    const FarPointer at = memory.mapProgramData(table);
    const FarPointer otherAt = memory.mapProgramData(other);
    EXPECT_EQ(memory.mapProgramData(table), at) << "mapping a block again gives the same address";
    // Compared as linear addresses, because two segment:offset pairs cannot be ordered directly.
    EXPECT_GE(otherAt.linear(), at.linear() + table.size()) << "blocks do not overlap";

    memory.setVector(DRIVE_0_TABLE_VECTOR, at);
    table[0] = 0x99;
    table[15] = 0x42;  // changed after mapping: the BIOS must see the new bytes
    Entry read{};
    memory.read(memory.getVector(DRIVE_0_TABLE_VECTOR), read);
    EXPECT_EQ(read[0], 0x99);
    EXPECT_EQ(read[15], 0x42);

    std::array<std::uint8_t, 3> span{};
    // Starts at the fourth of five bytes, so two bytes come from the block and the third, past its
    // end, reads as 0.
    memory.read(FarPointer{otherAt.segment, static_cast<std::uint16_t>(otherAt.offset + 3)}, span);
    EXPECT_EQ(span, (std::array<std::uint8_t, 3>{4, 5, 0})) << "a read past a block's end";
}

TEST(MemoryMap, ReadsWrapAtTheTopOfTheAddressSpace) {
    MemoryMap memory;
    // Vector 0 occupies the first bytes of memory, so its offset CAFEh puts 0xFE and 0xCA at
    // addresses 0 and 1.
    memory.setVector(0x00, FarPointer{0xBEEF, 0xCAFE});
    std::array<std::uint8_t, 2> read{};
    memory.read(FarPointer{0xFFFF, 0x0010}, read);  // linear 100000h is address 0
    EXPECT_EQ(read, (std::array<std::uint8_t, 2>{0xFE, 0xCA}));
}

}  // namespace
}  // namespace korvel::pc
