/*
 * Serves data reads, writes and zero fills from one memory block sized by the geometry. Each of
 * the three checks its range first, so a refused call leaves the image unchanged.
 */
#include "platform/pc/memory_disk_image.h"

#include <cstring>
#include <string>

namespace korvel::pc {

MemoryDiskImage::MemoryDiskImage(DiskGeometry geometry)
    : DiskImage(geometry), data_(geometry.imageBytes()) {}

// A range that leaves the image fails as a short transfer of an image file does, moving nothing.
void MemoryDiskImage::checkRange(std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t size = data_.bytes().size();
    // Comparing length with what is left avoids the wrap that offset + length could have. With
    // size 1000 and offset 990, length 20 exceeds the 10 left and throws; offset 1000 with length
    // 0 passes.
    if (offset > size || length > size - offset) {
        throw DiskImageError("memory image: " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                             " leave its " + std::to_string(size) + " bytes");
    }
}

void MemoryDiskImage::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    checkRange(offset, into.size());
    std::memcpy(into.data(), data_.bytes().data() + offset, into.size());
}

void MemoryDiskImage::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    checkRange(offset, from.size());
    std::memcpy(data_.bytes().data() + offset, from.data(), from.size());
}

void MemoryDiskImage::zeroData(std::uint64_t offset, std::uint64_t length) {
    checkRange(offset, length);
    std::memset(data_.bytes().data() + offset, 0, length);
}

}  // namespace korvel::pc
