// Interrupt vectors (DOS 25h/35h) and reads of the real-mode address space.
#pragma once

#include <cstdint>
#include <span>

#include "platform/types.h"

namespace korvel {

class MemoryService {
public:
    virtual ~MemoryService() = default;

    virtual FarPointer getVector(std::uint8_t number) = 0;                 // DOS 35h
    virtual void setVector(std::uint8_t number, FarPointer target) = 0;    // DOS 25h
    // Copies out.size() bytes from the far address (the drive-type table is read 16 at a time).
    virtual void read(FarPointer from, std::span<std::uint8_t> out) = 0;
    virtual std::uint8_t readByte(FarPointer at) = 0;                      // e.g. 0000:0465h

    // Makes a block of the program's own data addressable at a far address in its data segment,
    // so that a vector pointed there makes the BIOS read the block's live bytes. The block must
    // outlive the machine's use of the address.
    virtual FarPointer mapProgramData(std::span<std::uint8_t> block) = 0;
};

}  // namespace korvel
