// The low-level format of one track: the sector IDs in rotational order with their bad flags, as
// the controller laid them down. Kept byte-exact, since it is stored beside the image as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/pc/disk_geometry.h"

namespace korvel::pc {

// Whether two blocks of BYTES (a multiple of 8) are the same: word by word and inline, where a
// library compare would be a call, on every track a run works on (measured: 1% of a dt).
template <std::size_t BYTES>
bool sameWords(const void* a, const void* b) {
    static_assert(BYTES % 8 == 0);
    std::uint64_t differ = 0;
    for (std::size_t at = 0; at < BYTES; at += sizeof differ) {
        std::uint64_t left = 0;
        std::uint64_t right = 0;
        std::memcpy(&left, static_cast<const std::uint8_t*>(a) + at, sizeof left);
        std::memcpy(&right, static_cast<const std::uint8_t*>(b) + at, sizeof right);
        differ |= left ^ right;
    }
    return differ == 0;
}

// One sector's ID field and its flag, as a format call wrote it.
struct SectorId {
    std::uint16_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t sector = 0;
    std::uint8_t flag = format_flag::GOOD;

    constexpr bool bad() const { return format_flag::isBad(flag); }
    friend constexpr bool operator==(SectorId, SectorId) = default;
};

// Byte 0: 1 when the track is formatted; byte 1: the number of sectors laid down; then 17 IDs of
// 5 bytes (cylinder low, cylinder high, head, sector number, flag); byte 87 reserved.
class TrackFormat {
public:
    static constexpr std::size_t SIZE = 88;
    static constexpr std::size_t ID_BYTES = 5;
    static constexpr std::size_t HEADER_BYTES = 2;

    // A track never formatted.
    TrackFormat() = default;
    // A formatted track holding `ids` in rotational order (at most 17; the rest are ignored).
    static TrackFormat formatted(std::span<const SectorId> ids);
    // A track formatted with sectors 1 to count in the order of `interleave`, all good, the way a
    // maker formats a drive.
    static TrackFormat interleaved(unsigned cylinder, unsigned head, unsigned count, unsigned interleave);
    static TrackFormat fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool isFormatted() const { return bytes_[0] == 1; }
    unsigned sectorCount() const { return bytes_[1] <= IMAGE_SECTOR_SLOTS ? bytes_[1] : IMAGE_SECTOR_SLOTS; }
    SectorId id(unsigned position) const {
        if (position >= sectorCount()) return SectorId{};
        const std::uint8_t* at = bytes_.data() + HEADER_BYTES + position * ID_BYTES;
        return SectorId{readLittleEndian16(std::span(at, ID_BYTES)), at[2], at[3], at[4]};
    }
    // Where a call on this cylinder and head finds each sector number (0 to 63, the 6 bits of a
    // call's sector field): the first ID that names it with them.
    struct SectorPlaces {
        std::array<std::int8_t, 64> positions;  // that ID's rotational position, or -1
        std::uint64_t good = 0;                 // bit s: sector s's ID is not flagged bad
    };
    SectorPlaces places(unsigned cylinder, unsigned head) const;
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }
    friend bool operator==(const TrackFormat& a, const TrackFormat& b) {
        return sameWords<SIZE>(a.bytes_.data(), b.bytes_.data());
    }

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};
static_assert(sizeof(TrackFormat) == TrackFormat::SIZE);

}  // namespace korvel::pc
