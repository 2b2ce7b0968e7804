#include "platform/pc/memory_map.h"

#include <algorithm>
#include <stdexcept>

namespace korvel::pc {

namespace {

constexpr std::uint32_t ADDRESS_SPACE_BYTES = 0x100000;
constexpr std::uint32_t ADDRESS_MASK = ADDRESS_SPACE_BYTES - 1;  // addresses wrap at 1 MiB

void putWord(std::span<std::uint8_t> at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::array<std::uint8_t, 16> driveTypeTableBytes(const AtDriveType& type) {
    std::array<std::uint8_t, 16> bytes{};  // reduced write current, ECC burst and time-outs: 0
    putWord(std::span(bytes).subspan(0, 2), type.cylinders);
    bytes[2] = type.heads;
    putWord(std::span(bytes).subspan(5, 2), type.writePrecompensation);
    bytes[8] = type.control;
    putWord(std::span(bytes).subspan(12, 2), type.landingZone);
    bytes[14] = type.sectorsPerTrack;
    return bytes;
}

MemoryMap::MemoryMap() : space_(ADDRESS_SPACE_BYTES, 0) {
    for (unsigned type = 1; type <= DRIVE_TYPE_COUNT; ++type) {
        const auto bytes = driveTypeTableBytes(AT_DRIVE_TYPES[type - 1]);
        std::copy(bytes.begin(), bytes.end(), space_.begin() + driveTypeEntry(type).linear());
    }
    space_[MODE_SELECT_SHADOW.linear()] = MODE_SELECT_SHADOW_VALUE;
    setVector(0x41, driveTypeEntry(1));
    setVector(0x46, driveTypeEntry(1));
}

FarPointer MemoryMap::getVector(std::uint8_t number) {
    std::array<std::uint8_t, 4> entry{};
    read(FarPointer{0, static_cast<std::uint16_t>(number * 4)}, entry);
    return FarPointer{static_cast<std::uint16_t>(entry[2] | (entry[3] << 8)),
                      static_cast<std::uint16_t>(entry[0] | (entry[1] << 8))};
}

void MemoryMap::setVector(std::uint8_t number, FarPointer target) {
    // The vector table holds each vector as offset, then segment.
    const std::size_t at = std::size_t{number} * 4;
    putWord(std::span(space_).subspan(at, 2), target.offset);
    putWord(std::span(space_).subspan(at + 2, 2), target.segment);
}

void MemoryMap::read(FarPointer from, std::span<std::uint8_t> out) {
    const std::uint32_t start = from.linear();
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = space_[(start + i) & ADDRESS_MASK];
    }
    // The program's blocks are read live, over whatever the address space holds there.
    for (std::size_t b = 0; b < blockCount_; ++b) {
        const ProgramBlock& block = blocks_[b];
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint32_t linear = (start + i) & ADDRESS_MASK;
            if (linear >= block.linear && linear - block.linear < block.bytes.size()) {
                out[i] = block.bytes[linear - block.linear];
            }
        }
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
