// A drive's data in whatever container holds it, behind one small table of operations, as an
// emulator's block layer has: the rest of the system reads and writes the drive's bytes in CHS
// order and never asks which container it is. Offsets and lengths are whole 512-byte sectors
// inside size(). A failure of the host is a DiskImageError naming the file and the problem.
#pragma once

#include <cerrno>
#include <cstdint>
#include <span>

namespace korvel::pc {

class ImageDriver {
public:
    virtual ~ImageDriver() = default;

    // The bytes of drive data the container holds.
    virtual std::uint64_t size() const = 0;
    virtual void read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    virtual void write(std::uint64_t offset, std::span<const std::uint8_t> from) = 0;
    // Makes a range read as zeros, at no more cost than the container needs for that.
    virtual void zero(std::uint64_t offset, std::uint64_t length) = 0;
    // Whether the whole range is known to read as zeros without reading it (a hole, a block never
    // allocated); false says only that it is not known.
    virtual bool knownZero(std::uint64_t offset, std::uint64_t length) = 0;
    // Puts everything written so far on the medium.
    virtual void sync() = 0;
    // For the handler of a signal that stops the process, called between the other calls: zero()
    // and sync() with no allocation and no exception. 0, or the host's error (ENOTSUP where the
    // container cannot).
    virtual int zeroOnStop(std::uint64_t /*offset*/, std::uint64_t /*length*/) noexcept { return ENOTSUP; }
    virtual int syncOnStop() noexcept { return ENOTSUP; }
};

}  // namespace korvel::pc
