/*
 * Fits a volume's byte counts into the 16-bit cluster figures DOS reports, and multiplies such
 * figures back into bytes.
 */
#include "platform/pc/file_store.h"

#include <algorithm>

namespace korvel::pc {

namespace {

constexpr std::uint64_t SECTOR_BYTES = 512;
constexpr std::uint64_t MAX_CLUSTERS = 0xFFFF;
constexpr std::uint64_t MAX_SECTORS_PER_CLUSTER = 64;

}  // namespace

FreeSpace freeSpaceOfBytes(std::uint64_t freeBytes, std::uint64_t totalBytes) {
    std::uint64_t sectorsPerCluster = 1;
    // 100,000,000 bytes need 4 sectors per cluster: 2 would give 97,656 clusters, 4 give 48,828.
    while (sectorsPerCluster < MAX_SECTORS_PER_CLUSTER && totalBytes / (sectorsPerCluster * SECTOR_BYTES) > MAX_CLUSTERS) {
        sectorsPerCluster *= 2;
    }
    // Both counts round down to whole clusters, and a volume too big for 64-sector clusters
    // reports 65535.
    const std::uint64_t clusterBytes = sectorsPerCluster * SECTOR_BYTES;
    return FreeSpace{static_cast<std::uint16_t>(sectorsPerCluster),
                     static_cast<std::uint16_t>(std::min(freeBytes / clusterBytes, MAX_CLUSTERS)),
                     static_cast<std::uint16_t>(SECTOR_BYTES),
                     static_cast<std::uint16_t>(std::min(totalBytes / clusterBytes, MAX_CLUSTERS))};
}

std::uint32_t clusterBytesOf(const FreeSpace& space) {
    // 0xFFFF sectors per cluster marks an invalid drive, not a size.
    if (space.sectorsPerCluster == 0xFFFF) return 0;
    return std::uint32_t{space.sectorsPerCluster} * space.bytesPerSector;
}

std::uint32_t freeBytesOf(const FreeSpace& space) { return clusterBytesOf(space) * space.freeClusters; }

}  // namespace korvel::pc
