// The driver of a dynamic VHD, in the published layout: a copy of the footer at the file's start,
// the dynamic disk header, the block allocation table (one big-endian sector number per block of
// the drive, FFFFFFFFh for a block not allocated), then blocks of a sector bitmap and the block's
// data, in any order, and the footer at the file's end. A block not allocated reads as zeros, and
// so does a sector whose bitmap bit is clear. A block is allocated by the first write of data
// that is not all zeros; zeros over a block not allocated allocate nothing.
// A crash or a power cut at any moment leaves the drive as it was at the last sync() or with
// blocks written since: the table entry of a new block and a bitmap's newly set bits are held
// back until the data they make part of the drive is on the medium, and written by the next
// allocation or sync(); reads meanwhile go by the table and bitmaps in memory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/driver_file.h"
#include "platform/host/image_container.h"
#include "platform/pc/disk_geometry.h"
#include "platform/pc/image_driver.h"
#include "platform/outcome.h"

namespace korvel::host {

class DynamicVhdDriver final : public pc::ImageDriver {
public:
    // Over a file whose footer says it is a dynamic VHD (`layout` as identifyContainer found it):
    // reads the header and the table and checks that every structure lies within the file, apart
    // from the others. The problem of a damaged one names the file.
    static Outcome<std::unique_ptr<DynamicVhdDriver>> open(DriverFile file, const ContainerLayout& layout);
    // A new dynamic VHD of `geometry` in an empty file, no block allocated.
    static std::unique_ptr<DynamicVhdDriver> create(DriverFile file, const pc::DiskGeometry& geometry, std::int64_t unixTime,
                                                    const std::array<std::uint8_t, 16>& uniqueId,
                                                    std::uint32_t blockBytes = VhdDynamicHeader::BLOCK_BYTES);

    std::uint64_t size() const override { return dataBytes_; }
    void read(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void write(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void zero(std::uint64_t offset, std::uint64_t length) override;
    bool knownZero(std::uint64_t offset, std::uint64_t length) override;
    void sync() override;
    // Zeros written into the blocks allocated (their bitmaps left as they are: a sector whose bit
    // is clear reads as zeros already); table entries and bitmaps held back stay so.
    int zeroOnStop(std::uint64_t offset, std::uint64_t length) noexcept override;
    int syncOnStop() noexcept override { return file_.syncOnStop(); }
    ~DynamicVhdDriver() override;

    std::uint32_t blockBytes() const { return blockBytes_; }
    std::uint32_t blocks() const { return static_cast<std::uint32_t>(table_.size()); }
    std::uint32_t allocatedBlocks() const;

private:
    DynamicVhdDriver(DriverFile file, const VhdFooter& footer, std::uint64_t tableAt, std::uint32_t blockBytes,
                     std::uint64_t dataBytes, std::vector<std::uint32_t> table);

    // A stretch of a request that lies in one block.
    struct Piece {
        std::uint32_t block;
        std::uint32_t within;  // bytes into the block
        std::size_t at;        // bytes into the request
        std::size_t length;
    };
    template <typename Each>
    void forEachPiece(std::uint64_t offset, std::uint64_t length, Each each) const;
    std::uint64_t dataAt(const Piece& piece) const;
    // The block's sector bitmap, read when first needed.
    const std::vector<std::uint8_t>& bitmap(std::uint32_t block);
    // Whether every sector of the piece has its bitmap bit set (`set`) or clear (not `set`).
    bool bitsAre(const Piece& piece, bool set);
    void readPiece(const Piece& piece, std::span<std::uint8_t> into);
    void allocate(const Piece& piece, std::span<const std::uint8_t> from);
    // Writes the table entries and bitmaps held back, once their data is on the medium.
    void writeHeld();

    DriverFile file_;
    VhdFooter footer_;
    std::uint64_t tableAt_;
    std::uint32_t blockBytes_;
    std::uint32_t bitmapBytes_;
    std::uint64_t dataBytes_;
    std::vector<std::uint32_t> table_;                 // the entries of the drive's blocks
    std::vector<std::vector<std::uint8_t>> bitmaps_;  // empty until read
    std::uint64_t footerAt_;
    std::vector<std::uint32_t> heldEntries_;  // blocks allocated whose table entries wait
    std::vector<std::uint32_t> heldBitmaps_;  // blocks whose bitmaps' new bits wait
};

}  // namespace korvel::host
