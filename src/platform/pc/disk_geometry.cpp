/*
 * Turns cylinder, head and sector numbers into a track number and a byte offset, answering nullopt
 * for a place off the drive.
 */
#include "platform/pc/disk_geometry.h"

namespace korvel::pc {

std::optional<std::uint32_t> trackIndex(const DiskGeometry& geometry, unsigned cylinder, unsigned head) {
    if (cylinder >= geometry.cylinders || head >= geometry.heads) return std::nullopt;
    return static_cast<std::uint32_t>(cylinder) * geometry.heads + head;
}

std::optional<std::uint64_t> sectorOffset(const DiskGeometry& geometry, unsigned cylinder, unsigned head,
                                          unsigned sector) {
    const auto track = trackIndex(geometry, cylinder, head);
    if (!track || sector == 0 || sector - 1 >= geometry.sectorsPerTrack) return std::nullopt;
    // With 4 heads, cylinder 2, head 1, sector 3 is on track 9: (9 x 17 + 2) x 512 = 79360.
    return (std::uint64_t{*track} * IMAGE_SECTOR_SLOTS + (sector - 1)) * SECTOR_BYTES;
}

}  // namespace korvel::pc
