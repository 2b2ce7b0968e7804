#include "platform/pc/memory_map.h"

#include <algorithm>
#include <stdexcept>

namespace korvel::pc {

namespace {

constexpr std::uint32_t ADDRESS_SPACE_BYTES = 0x100000;
constexpr std::uint32_t ADDRESS_MASK = ADDRESS_SPACE_BYTES - 1;  // addresses wrap at 1 MiB

}  // namespace

std::array<std::uint8_t, FixedDiskParameterTable::SIZE> driveTypeTableBytes(const AtDriveType& type) {
    FixedDiskParameterTable table;  // reduced write current, ECC burst and time-outs: 0
    table.setCylinders(type.cylinders);
    table.setHeads(type.heads);
    table.setWritePrecompCylinder(type.writePrecompensation);
    table.setControl(type.control);
    table.setLandingZone(type.landingZone);
    table.setSectorsPerTrack(type.sectorsPerTrack);
    return table.bytes;
}

MemoryMap::MemoryMap() : space_(ADDRESS_SPACE_BYTES) {
    for (unsigned type = 1; type <= DRIVE_TYPE_COUNT; ++type) {
        const auto bytes = driveTypeTableBytes(AT_DRIVE_TYPES[type - 1]);
        std::copy(bytes.begin(), bytes.end(), space_.bytes().begin() + driveTypeEntry(type).linear());
    }
    space_[MODE_SELECT_SHADOW.linear()] = MODE_SELECT_SHADOW_VALUE;
    setVector(DRIVE_0_TABLE_VECTOR, driveTypeEntry(1));
    setVector(DRIVE_1_TABLE_VECTOR, driveTypeEntry(1));
}

FarPointer MemoryMap::getVector(std::uint8_t number) {
    // The vector table lies below every program block (their segment starts at 64 KiB).
    static_assert(std::uint32_t{PROGRAM_DATA_SEGMENT} << 4 >= 256 * 4);
    const auto entry = space_.bytes().subspan(std::size_t{number} * 4, 4);
    return FarPointer{readLittleEndian16(entry.subspan(2)), readLittleEndian16(entry)};
}

void MemoryMap::setVector(std::uint8_t number, FarPointer target) {
    // The vector table holds each vector as offset, then segment.
    const std::size_t at = std::size_t{number} * 4;
    writeLittleEndian16(space_.bytes().subspan(at, 2), target.offset);
    writeLittleEndian16(space_.bytes().subspan(at + 2, 2), target.segment);
}

void MemoryMap::read(FarPointer from, std::span<std::uint8_t> out) {
    // Addresses wrap at 1 MiB: what runs past the top is read from 0 on.
    const std::uint32_t start = from.linear() & ADDRESS_MASK;
    const std::size_t below = std::min<std::size_t>(out.size(), ADDRESS_SPACE_BYTES - start);
    readPiece(start, out.first(below));
    if (below < out.size()) read(FarPointer{0, 0}, out.subspan(below));
}

void MemoryMap::readPiece(std::uint32_t start, std::span<std::uint8_t> out) const {
    const std::uint64_t end = std::uint64_t{start} + out.size();
    // The program's blocks lie in the order they were made addressable: none after one that
    // starts past the piece. A piece inside one block (a table the BIOS reads) comes from it alone.
    std::size_t reaching = 0;
    for (; reaching < blockCount_ && blocks_[reaching].linear < end; ++reaching) {
        const ProgramBlock& block = blocks_[reaching];
        if (block.linear <= start && end <= block.linear + block.bytes.size()) {
            std::copy_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(start - block.linear), out.size(), out.begin());
            return;
        }
    }
    const auto space = space_.bytes().subspan(start, out.size());
    std::copy(space.begin(), space.end(), out.begin());
    // The program's blocks are read live, over whatever the address space holds there.
    for (std::size_t b = 0; b < reaching; ++b) {
        const ProgramBlock& block = blocks_[b];
        const std::uint64_t from = std::max<std::uint64_t>(start, block.linear);
        const std::uint64_t to = std::min<std::uint64_t>(end, block.linear + block.bytes.size());
        if (from >= to) continue;
        std::copy_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(from - block.linear), to - from,
                    out.begin() + static_cast<std::ptrdiff_t>(from - start));
    }
}

std::uint8_t MemoryMap::readByte(FarPointer at) {
    std::uint8_t byte = 0;
    read(at, std::span(&byte, 1));
    return byte;
}

FarPointer MemoryMap::mapProgramData(std::span<std::uint8_t> block) {
    for (std::size_t b = 0; b < blockCount_; ++b) {
        if (blocks_[b].bytes.data() == block.data() && blocks_[b].bytes.size() == block.size()) {
            return FarPointer{PROGRAM_DATA_SEGMENT,
                              static_cast<std::uint16_t>(blocks_[b].linear - (PROGRAM_DATA_SEGMENT << 4))};
        }
    }
    const std::size_t end = std::size_t{nextProgramOffset_} + block.size();
    if (blockCount_ == MAX_PROGRAM_BLOCKS || end > 0x10000) {
        throw std::length_error("program data does not fit in its segment");
    }
    const FarPointer at{PROGRAM_DATA_SEGMENT, static_cast<std::uint16_t>(nextProgramOffset_)};
    blocks_[blockCount_++] = ProgramBlock{block, at.linear()};
    // Blocks start on paragraph boundaries, as a program's tables would.
    nextProgramOffset_ = static_cast<std::uint32_t>((end + 15) & ~std::size_t{15});
    return at;
}

}  // namespace korvel::pc
