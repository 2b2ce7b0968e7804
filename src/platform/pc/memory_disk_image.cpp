#include "platform/pc/memory_disk_image.h"

#include <cstring>
#include <new>
#include <string>

namespace korvel::pc {

MemoryDiskImage::MemoryDiskImage(DiskGeometry geometry)
    : DiskImage(geometry),
      size_(geometry.imageBytes()),
      // calloc hands large blocks out as fresh zero pages, so a big image costs only what is touched.
      data_(static_cast<std::uint8_t*>(std::calloc(size_ == 0 ? 1 : size_, 1))) {
    if (!data_) throw std::bad_alloc();
}

// A range that leaves the image fails as a short transfer of an image file does, moving nothing.
void MemoryDiskImage::checkRange(std::uint64_t offset, std::uint64_t length) const {
    if (offset > size_ || length > size_ - offset) {
        throw DiskImageError("memory image: " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
                             " leave its " + std::to_string(size_) + " bytes");
    }
}

void MemoryDiskImage::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    checkRange(offset, into.size());
    std::memcpy(into.data(), data_.get() + offset, into.size());
}

void MemoryDiskImage::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    checkRange(offset, from.size());
    std::memcpy(data_.get() + offset, from.data(), from.size());
}

void MemoryDiskImage::zeroData(std::uint64_t offset, std::uint64_t length) {
    checkRange(offset, length);
    std::memset(data_.get() + offset, 0, length);
}

}  // namespace korvel::pc
