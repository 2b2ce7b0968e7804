// The containers a drive's data travels in between KORVEL and PC emulators: a raw CHS image (the
// data alone), a fixed VHD (the data, then a 512-byte footer), a dynamic VHD (a copy of the
// footer, a dynamic disk header, a block allocation table, blocks of a sector bitmap and data,
// the footer) and an HDI image (a 4096-byte header, then the data). The records are byte arrays
// with big- and little-endian accessors, built and checked here; which container a file is comes
// from its bytes, not its name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/outcome.h"
#include "platform/pc/disk_geometry.h"

namespace korvel::host {

enum class ContainerKind : std::uint8_t { RAW, FIXED_VHD, DYNAMIC_VHD, HDI };

// What a user calls the container ("dynamic VHD").
const char* containerName(ContainerKind kind);

// A checksum or version as a problem shows it: eight hexadecimal digits and "h".
std::string hex32(std::uint32_t value);

// The footer of a VHD, as the published VHD format lays it out (all fields big-endian):
// 0 cookie "conectix", 8 features, 12 file format version, 16 data offset (the dynamic disk
// header, or all ones on a fixed disk), 24 time stamp (seconds since 2000-01-01 00:00 UTC),
// 28 creator application, 32 creator version, 36 creator host OS, 40 original size, 48 current
// size, 56 disk geometry (cylinders 2 bytes, heads 1, sectors per track 1), 60 disk type,
// 64 checksum, 68 unique id (16 bytes), 84 saved state, 85-511 reserved.
class VhdFooter {
public:
    static constexpr std::size_t SIZE = 512;
    static constexpr std::uint32_t FEATURES = 2;          // the reserved bit, always set
    static constexpr std::uint32_t VERSION = 0x00010000;  // 1.0
    static constexpr std::uint32_t FIXED = 2;
    static constexpr std::uint32_t DYNAMIC = 3;
    static constexpr std::uint32_t DIFFERENCING = 4;
    static constexpr std::int64_t EPOCH = 946684800;  // 2000-01-01 00:00 UTC in Unix time
    // Where a dynamic disk's header follows the copy of the footer that starts the file.
    static constexpr std::uint64_t DYNAMIC_HEADER_AT = SIZE;

    // The footer of a fixed or dynamic disk of `geometry`, made at `unixTime`, with its checksum.
    static VhdFooter of(const pc::DiskGeometry& geometry, std::uint32_t diskType, std::int64_t unixTime,
                        const std::array<std::uint8_t, 16>& uniqueId);
    static VhdFooter fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool hasCookie() const;
    std::uint32_t version() const;
    std::uint64_t dataOffset() const;
    std::uint64_t currentSize() const;
    std::uint16_t cylinders() const;
    std::uint8_t heads() const { return bytes_[58]; }
    std::uint8_t sectorsPerTrack() const { return bytes_[59]; }
    std::uint32_t diskType() const;
    std::uint32_t checksum() const;
    // The one's complement of the sum of the footer's bytes, the checksum field taken as zero.
    std::uint32_t computedChecksum() const;
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};

// The dynamic disk header of a dynamic VHD (big-endian): 0 cookie "cxsparse", 8 data offset (all
// ones), 16 table offset (the block allocation table), 24 header version, 28 max table entries,
// 32 block size, 36 checksum, 40 parent unique id, 56 parent time stamp, 64 parent name,
// 576 parent locators, 768-1023 reserved (the parent's fields zero on a dynamic disk).
class VhdDynamicHeader {
public:
    static constexpr std::size_t SIZE = 1024;
    static constexpr std::uint32_t VERSION = 0x00010000;
    static constexpr std::uint32_t BLOCK_BYTES = 2u << 20;  // the block size the format recommends
    static constexpr std::uint32_t UNUSED = 0xFFFFFFFF;     // a table entry of a block not allocated

    static VhdDynamicHeader of(std::uint64_t tableOffset, std::uint32_t tableEntries, std::uint32_t blockBytes);
    static VhdDynamicHeader fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool hasCookie() const;
    std::uint64_t tableOffset() const;
    std::uint32_t version() const;
    std::uint32_t maxTableEntries() const;
    std::uint32_t blockBytes() const;
    std::uint32_t checksum() const;
    std::uint32_t computedChecksum() const;
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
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

    std::array<std::uint8_t, SIZE> bytes_{};
};

// A geometry as a container states it, before it is checked against the AT's limits.
struct StatedGeometry {
    std::uint32_t cylinders = 0;
    std::uint32_t heads = 0;
    std::uint32_t sectorsPerTrack = 0;
};

// Where a file's drive data lies, and the geometry its container states (none for raw). For a
// dynamic VHD, `dataOffset` is where its dynamic disk header lies and `dataBytes` the size of the
// drive it holds.
struct ContainerLayout {
    ContainerKind kind = ContainerKind::RAW;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
    std::optional<StatedGeometry> geometry;
};

// The bytes a container is told by: the first HdiHeader::SIZE bytes of a file or fewer, the last
// VhdFooter::SIZE or fewer, and the file's size.
struct ContainerEnds {
    std::span<const std::uint8_t> head;
    std::span<const std::uint8_t> tail;
    std::uint64_t fileBytes = 0;
};

// The name of a known container that is not a drive image KORVEL reads ("qcow2 image",
// "differencing VHD"), or nullopt.
std::optional<std::string> foreignContainer(const ContainerEnds& ends);

// Reads an image's container from its ends; the problem for a container of another kind, or a
// damaged VHD footer or HDI header.
Outcome<ContainerLayout> identifyContainer(const ContainerEnds& ends);

}  // namespace korvel::host
