// The containers a drive's data travels in between KORVEL and PC emulators: a raw CHS image (the
// data alone), a fixed VHD (the data, then a 512-byte footer) and an HDI image (a 4096-byte
// header, then the data). The footer and header are byte arrays with big- and little-endian
// accessors, built and checked here; which container a file is comes from its bytes, not its name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/disk_geometry.h"

namespace korvel::tools {

enum class ContainerKind : std::uint8_t { RAW, VHD, HDI };

// The footer of a fixed VHD, as the published VHD format lays it out (all fields big-endian):
// 0 cookie "conectix", 8 features, 12 file format version, 16 data offset, 24 time stamp
// (seconds since 2000-01-01 00:00 UTC), 28 creator application, 32 creator version, 36 creator
// host OS, 40 original size, 48 current size, 56 disk geometry (cylinders 2 bytes, heads 1,
// sectors per track 1), 60 disk type, 64 checksum, 68 unique id (16 bytes), 84 saved state,
// 85-511 reserved.
class VhdFooter {
public:
    static constexpr std::size_t SIZE = 512;
    static constexpr std::uint32_t FEATURES = 2;          // the reserved bit, always set
    static constexpr std::uint32_t VERSION = 0x00010000;  // 1.0
    static constexpr std::uint32_t FIXED = 2;
    static constexpr std::uint32_t DYNAMIC = 3;
    static constexpr std::uint32_t DIFFERENCING = 4;
    static constexpr std::int64_t EPOCH = 946684800;  // 2000-01-01 00:00 UTC in Unix time

    // The footer of a fixed disk of `geometry`, made at `unixTime`, with its checksum.
    static VhdFooter fixedDisk(const pc::DiskGeometry& geometry, std::int64_t unixTime,
                               const std::array<std::uint8_t, 16>& uniqueId);
    static VhdFooter fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool hasCookie() const;
    std::uint32_t version() const { return read32(12); }
    std::uint64_t currentSize() const { return read64(48); }
    std::uint16_t cylinders() const { return static_cast<std::uint16_t>(read32(56) >> 16); }
    std::uint8_t heads() const { return bytes_[58]; }
    std::uint8_t sectorsPerTrack() const { return bytes_[59]; }
    std::uint32_t diskType() const { return read32(60); }
    std::uint32_t checksum() const { return read32(64); }
    // The one's complement of the sum of the footer's bytes, the checksum field taken as zero.
    std::uint32_t computedChecksum() const;
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
    std::uint32_t read32(std::size_t at) const;
    std::uint64_t read64(std::size_t at) const;
    void write32(std::size_t at, std::uint32_t value);
    void write64(std::size_t at, std::uint64_t value);

    std::array<std::uint8_t, SIZE> bytes_{};
};

// The header of an HDI image as PC emulators read it (little-endian 32-bit words): 08h header
// size (4096), 0Ch data size, 10h sector size (512), 14h sectors per track, 18h heads,
// 1Ch cylinders; zeros elsewhere.
class HdiHeader {
public:
    static constexpr std::size_t SIZE = 4096;
    static constexpr std::uint32_t SECTOR_SIZE = 512;

    static HdiHeader of(const pc::DiskGeometry& geometry);
    static HdiHeader fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    // What tells an HDI header from the start of raw data: a zero first word and the header size.
    bool looksLikeOne() const { return read32(0) == 0 && headerSize() == SIZE; }
    std::uint32_t headerSize() const { return read32(0x08); }
    std::uint32_t dataSize() const { return read32(0x0C); }
    std::uint32_t sectorSize() const { return read32(0x10); }
    std::uint32_t sectorsPerTrack() const { return read32(0x14); }
    std::uint32_t heads() const { return read32(0x18); }
    std::uint32_t cylinders() const { return read32(0x1C); }
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
    std::uint32_t read32(std::size_t at) const;
    void write32(std::size_t at, std::uint32_t value);

    std::array<std::uint8_t, SIZE> bytes_{};
};

// A geometry as a container states it, before it is checked against the AT's limits.
struct StatedGeometry {
    std::uint32_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;
};

// Where a file's drive data lies, and the geometry its container states (none for raw).
struct ContainerLayout {
    ContainerKind kind = ContainerKind::RAW;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
    std::optional<StatedGeometry> geometry;
};


// Reads an image's container from its first and last bytes (`head` the first HdiHeader::SIZE
// bytes or fewer, `tail` the last VhdFooter::SIZE or fewer) and its size. A dynamic or
// differencing VHD, or a damaged VHD footer or HDI header: nullopt, with the problem in `problem`.
std::optional<ContainerLayout> identifyContainer(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                                                 std::uint64_t fileBytes, std::string& problem);

}  // namespace korvel::tools
