// The physical geometry of an emulated fixed disk and where each sector's data lies in its raw image.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/fixed_disk.h"

namespace korvel::pc {

// The AT's limits: 1024 cylinders (10 bits), 16 heads, 17 sectors per track.
inline constexpr unsigned MAX_CYLINDERS = 1024;
inline constexpr unsigned MAX_HEADS = 16;
// Every track of the raw image holds 17 sector slots, whatever the drive's sectors per track.
inline constexpr unsigned IMAGE_SECTOR_SLOTS = MAX_SECTORS_PER_TRACK;
inline constexpr std::uint64_t TRACK_BYTES = IMAGE_SECTOR_SLOTS * SECTOR_BYTES;

struct DiskGeometry {
    std::uint16_t cylinders = 0;
    std::uint8_t heads = 0;
    std::uint8_t sectorsPerTrack = IMAGE_SECTOR_SLOTS;

    constexpr std::uint32_t tracks() const { return std::uint32_t{cylinders} * heads; }
    constexpr std::uint64_t imageBytes() const { return tracks() * TRACK_BYTES; }
    // Within the AT's limits and not empty.
    constexpr bool valid() const {
        return cylinders >= 1 && cylinders <= MAX_CYLINDERS && heads >= 1 && heads <= MAX_HEADS &&
               sectorsPerTrack >= 1 && sectorsPerTrack <= IMAGE_SECTOR_SLOTS;
    }
    friend constexpr bool operator==(DiskGeometry, DiskGeometry) = default;
};

// Both inline: an optional returned from a call goes through memory, where loading it whole
// waits for the stores of its parts, on every track of a run (measured: 1.2% of a dt).

// The track's number in CHS order, or nullopt when the drive has no such cylinder or head.
inline std::optional<std::uint32_t> trackIndex(const DiskGeometry& geometry, unsigned cylinder, unsigned head) {
    if (cylinder >= geometry.cylinders || head >= geometry.heads) return std::nullopt;
    return static_cast<std::uint32_t>(cylinder) * geometry.heads + head;
}

// The byte offset of sector `sector` (numbered from 1) of a track in the raw image:
// ((c x heads + h) x 17 + s - 1) x 512; nullopt when the drive has no such sector.
inline std::optional<std::uint64_t> sectorOffset(const DiskGeometry& geometry, unsigned cylinder, unsigned head,
                                                 unsigned sector) {
    const auto track = trackIndex(geometry, cylinder, head);
    if (!track || sector == 0 || sector - 1 >= geometry.sectorsPerTrack) return std::nullopt;
    return (std::uint64_t{*track} * IMAGE_SECTOR_SLOTS + (sector - 1)) * SECTOR_BYTES;
}

}  // namespace korvel::pc
