/*
 * Checks the PC memory map through segment:offset pointers: what is there at power-on, how
 * interrupt vectors are stored and how blocks of program memory appear in it. Drive type entries,
 * vectors and mapped blocks can all be fetched with the same read call, so a vector may lead to
 * the built-in table or to the program's own bytes. Each test builds a fresh map, so a vector set
 * in one never reaches another.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/pc/memory_map.h"

namespace korvel::pc {
namespace {

using Entry = std::array<std::uint8_t, 16>;

TEST(MemoryMap, DriveTypeTableHoldsTheAtEntriesInTheirLayout) {
    // cylinders (LE), heads, reduced write current (LE), precompensation (LE), ECC burst, control,
    // three time-outs, landing zone (LE), sectors per track, reserved.
    struct Case { unsigned type; Entry bytes; };
    // Type 1 begins 32 01, low byte first: 0132h or 306 cylinders, then 4 heads. Near its end 31
    // 01 is landing zone 305 and 11h is 17 sectors. Type 15 must read as sixteen zeros.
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

TEST(MemoryMap, VectorsAreOffsetThenSegmentInTheVectorTable) {
    MemoryMap memory;
    EXPECT_EQ(memory.getVector(0x41), (FarPointer{0xF000, 0xE401})) << "power-on: type 1";
    EXPECT_EQ(memory.getVector(0x46), (FarPointer{0xF000, 0xE401})) << "power-on: type 1";

    memory.setVector(0x46, FarPointer{0x1234, 0xABCD});
    EXPECT_EQ(memory.getVector(0x46), (FarPointer{0x1234, 0xABCD}));
    std::array<std::uint8_t, 4> raw{};
    // A vector takes four bytes, so 46h lies at 0000:0118. Offset ABCDh comes first and segment
    // 1234h second, each low byte first.
    memory.read(FarPointer{0x0000, 0x46 * 4}, raw);
    EXPECT_EQ(raw, (std::array<std::uint8_t, 4>{0xCD, 0xAB, 0x34, 0x12}));
    EXPECT_EQ(memory.getVector(0x41), (FarPointer{0xF000, 0xE401})) << "its neighbour is untouched";
}

TEST(MemoryMap, ModeSelectByteOfTheBiosDataArea) {
    MemoryMap memory;
    EXPECT_EQ(memory.readByte(FarPointer{0x0000, 0x0465}), 0x29);
    // Segment 40h starts at linear 400h, and 400h + 65h is 465h.
    EXPECT_EQ(memory.readByte(FarPointer{0x0040, 0x0065}), 0x29) << "the same byte through segment 40h";
}

TEST(MemoryMap, ProgramBlocksAreReadLiveThroughAVector) {
    MemoryMap memory;
    std::array<std::uint8_t, 16> table{};
    std::array<std::uint8_t, 5> other{1, 2, 3, 4, 5};
    // The map looks into the caller's array at the time of a read, so the array has to outlive any
    // use of its address.
    const FarPointer at = memory.mapProgramData(table);
    const FarPointer otherAt = memory.mapProgramData(other);
    EXPECT_EQ(memory.mapProgramData(table), at) << "mapping a block again gives the same address";
    EXPECT_GE(otherAt.linear(), at.linear() + table.size()) << "blocks do not overlap";

    memory.setVector(0x41, at);
    table[0] = 0x99;
    table[15] = 0x42;  // changed after mapping: the BIOS must see the new bytes
    Entry read{};
    memory.read(memory.getVector(0x41), read);
    EXPECT_EQ(read[0], 0x99);
    EXPECT_EQ(read[15], 0x42);

    std::array<std::uint8_t, 3> span{};
    // Offset 3 of the five-byte block leaves 4 and 5; the third byte lies past the end and reads
    // as 0.
    memory.read(FarPointer{otherAt.segment, static_cast<std::uint16_t>(otherAt.offset + 3)}, span);
    EXPECT_EQ(span, (std::array<std::uint8_t, 3>{4, 5, 0})) << "a read past a block's end";
}

TEST(MemoryMap, ReadsWrapAtTheTopOfTheAddressSpace) {
    MemoryMap memory;
    // Vector 0 occupies address 0, so the wrapped read finds offset CAFEh as FE CA.
    memory.setVector(0x00, FarPointer{0xBEEF, 0xCAFE});
    std::array<std::uint8_t, 2> read{};
    memory.read(FarPointer{0xFFFF, 0x0010}, read);  // linear 100000h is address 0
    EXPECT_EQ(read, (std::array<std::uint8_t, 2>{0xFE, 0xCA}));
}

}  // namespace
}  // namespace korvel::pc
