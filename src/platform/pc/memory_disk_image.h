// A drive image held in memory, for tests and benchmarks: zero-filled data (untouched pages cost
// nothing), every track unformatted until told otherwise.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/disk_image.h"
#include "platform/pc/memory_block.h"

namespace korvel::pc {

class MemoryDiskImage : public DiskImage {
public:
    explicit MemoryDiskImage(DiskGeometry geometry);

    void readData(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void writeData(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void zeroData(std::uint64_t offset, std::uint64_t length) override;
    // Memory holds nothing back: a sync is only counted, for tests of who asks for one; so is a
    // write-back, written as any write.
    void writeBackData(std::uint64_t offset, std::span<const std::uint8_t> from) override {
        ++writeBacks_;
        writeData(offset, from);
    }
    void sync() override { ++syncs_; }
    unsigned syncs() const { return syncs_; }
    unsigned writeBacks() const { return writeBacks_; }

    // The whole raw image, for tests that look at a sector at its CHS offset.
    std::span<std::uint8_t> data() { return data_.bytes(); }
    std::span<const std::uint8_t> data() const { return data_.bytes(); }

protected:
    void storeTrack(std::uint32_t index, const TrackFormat& format) override { assignTrack(index, format); }

private:
    void checkRange(std::uint64_t offset, std::uint64_t length) const;
    MemoryBlock data_;
    unsigned syncs_ = 0;
    unsigned writeBacks_ = 0;
};

}  // namespace korvel::pc
