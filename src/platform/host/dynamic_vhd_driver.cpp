/*
 * Serves a drive's bytes from a VHD file that grows as it is written: each block of the drive is
 * either unallocated and reads as zeros, or lies somewhere in the file behind a bitmap of its
 * present sectors. An existing file has its structures checked before use, and a new one starts
 * with no blocks. Requests are cut at block boundaries, and the table in memory says where each
 * piece lies. Between syncs that table and the loaded bitmaps may be ahead of the file, since a
 * changed entry or bitmap is written only after a sync has put the data it announces on the
 * medium.
 */
#include "platform/host/dynamic_vhd_driver.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

#include "platform/host/host_file.h"
#include "platform/pc/disk_image.h"

namespace korvel::host {

namespace {

constexpr std::uint32_t SECTOR = 512;
constexpr std::uint32_t LEAST_BLOCK_BYTES = SECTOR;
constexpr std::uint32_t MOST_BLOCK_BYTES = 256u << 20;  // keeps a block's bitmap small

// A multiple of the unit stays as it is: with unit 512, 512 gives 512 and 513 gives 1024.
std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// One bit a sector, the first sector in the first byte's top bit, in whole sectors.
std::uint32_t bitmapBytesOf(std::uint32_t blockBytes) {
    // A 2 MiB block has 4096 sectors, so 512 bytes of bits, exactly one sector. A 512-byte block
    // has one bit: the added 1 makes that a byte, and the rounding a whole sector.
    return static_cast<std::uint32_t>(roundUp(blockBytes / SECTOR / 8 + (blockBytes / SECTOR % 8 != 0), SECTOR));
}

bool bitOf(std::span<const std::uint8_t> bitmap, std::uint32_t sector) {
    // Sector 10 is in byte 1, shifted down by 5, so mask 20h. write() sets bits in this same
    // order.
    return (bitmap[sector / 8] >> (7 - sector % 8)) & 1;
}

std::array<std::uint8_t, 4> bigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A stretch of the file that a structure takes, named for a problem.
struct Extent {
    // The end is exclusive, so two structures that only touch do not overlap.
    std::uint64_t from;
    std::uint64_t to;
    std::string name;
};

}  // namespace

// The file must already end in its footer, as the footer's place is worked out from the file's
// length. The bitmaps are sized from table_ and the footer is placed through file_, so both of
// those members have to be declared before the ones that use them.
DynamicVhdDriver::DynamicVhdDriver(DriverFile file, const VhdFooter& footer, std::uint64_t tableAt, std::uint32_t blockBytes,
                                   std::uint64_t dataBytes, std::vector<std::uint32_t> table)
    : file_(std::move(file)),
      footer_(footer),
      tableAt_(tableAt),
      blockBytes_(blockBytes),
      bitmapBytes_(bitmapBytesOf(blockBytes)),
      dataBytes_(dataBytes),
      table_(std::move(table)),
      bitmaps_(table_.size()),
      footerAt_(file_.bytes() - VhdFooter::SIZE) {}

// Goes from the footer to the header, the table and then the blocks. Damage comes back as a
// Diagnostic, while a read the host refuses is thrown as a DiskImageError.
Outcome<std::unique_ptr<DynamicVhdDriver>> DynamicVhdDriver::open(DriverFile file, const ContainerLayout& layout) {
    const auto damaged = [&](const std::string& what) { return Diagnostic{file.path(), 0, "is a damaged dynamic VHD: " + what}; };
    const std::uint64_t fileBytes = file.bytes();
    // Also keeps the subtraction for the footer's place from wrapping below zero.
    if (fileBytes < 2 * VhdFooter::SIZE + VhdDynamicHeader::SIZE) return damaged("it is too short for its structures");
    const std::uint64_t footerAt = fileBytes - VhdFooter::SIZE;
    std::array<std::uint8_t, VhdFooter::SIZE> footerBytes{};
    file.readAt(footerAt, footerBytes);
    const auto footer = VhdFooter::fromBytes(footerBytes);
    std::array<std::uint8_t, VhdDynamicHeader::SIZE> headerBytes{};
    const std::uint64_t headerAt = layout.dataOffset;
    if (headerAt < VhdFooter::SIZE || headerAt + VhdDynamicHeader::SIZE > footerAt) {
        return damaged("its dynamic disk header at " + std::to_string(headerAt) + " lies outside the file");
    }
    file.readAt(headerAt, headerBytes);
    const auto header = VhdDynamicHeader::fromBytes(headerBytes);
    if (!header.hasCookie()) return damaged("no dynamic disk header (\"cxsparse\") at " + std::to_string(headerAt));
    if (header.checksum() != header.computedChecksum()) {
        return damaged("its dynamic disk header's checksum is " + hex32(header.checksum()) + ", its bytes give " +
                       hex32(header.computedChecksum()));
    }
    // The high half is the major number, so any minor version is accepted.
    if (header.version() >> 16 != VhdDynamicHeader::VERSION >> 16) return damaged("its dynamic disk header is not of version 1.x");
    const std::uint32_t blockBytes = header.blockBytes();
    // A size of 0 fails here too, which has to happen before the divisions by it below.
    if (!std::has_single_bit(blockBytes) || blockBytes < LEAST_BLOCK_BYTES || blockBytes > MOST_BLOCK_BYTES) {
        return damaged("its block size " + std::to_string(blockBytes) + " is not a power of two from 512 bytes to 256 MiB");
    }
    const std::uint64_t dataBytes = layout.dataBytes;
    if (dataBytes % SECTOR != 0) return damaged("its size " + std::to_string(dataBytes) + " is not whole sectors");
    // A last block only partly covered by the drive still needs an entry: 5 MiB in blocks of 2 MiB
    // take 3. The table may have more entries than that; the surplus is not read.
    const std::uint64_t blocks = roundUp(dataBytes, blockBytes) / blockBytes;
    if (blocks > header.maxTableEntries()) {
        return damaged("its table has " + std::to_string(header.maxTableEntries()) + " entries, its " +
                       std::to_string(dataBytes) + " bytes need " + std::to_string(blocks));
    }
    const std::uint64_t tableAt = header.tableOffset();
    // The first test keeps the subtraction from wrapping, and dividing the room by 4 avoids
    // multiplying the count. Once this has passed, the buffer for the table is no larger than the
    // file itself.
    if (tableAt > footerAt || (footerAt - tableAt) / 4 < blocks) {
        return damaged("its block allocation table at " + std::to_string(tableAt) + " lies outside the file");
    }
    std::vector<std::uint8_t> tableBytes(static_cast<std::size_t>(blocks) * 4);
    file.readAt(tableAt, tableBytes);
    std::vector<std::uint32_t> table(static_cast<std::size_t>(blocks));
    const std::uint32_t bitmapBytes = bitmapBytesOf(blockBytes);
    std::vector<Extent> extents{{0, VhdFooter::SIZE, "the copy of the footer"},
                                {headerAt, headerAt + VhdDynamicHeader::SIZE, "the dynamic disk header"},
                                {tableAt, tableAt + tableBytes.size(), "the block allocation table"}};
    for (std::size_t block = 0; block < table.size(); ++block) {
        const std::uint8_t* entry = tableBytes.data() + 4 * block;
        table[block] = std::uint32_t{entry[0]} << 24 | std::uint32_t{entry[1]} << 16 | std::uint32_t{entry[2]} << 8 | entry[3];
        if (table[block] == VhdDynamicHeader::UNUSED) continue;
        // Entries count sectors, so the product needs 64 bits: entry 800000h already stands for 4
        // GiB.
        const std::uint64_t at = std::uint64_t{table[block]} * SECTOR;
        const std::string name = "block " + std::to_string(block);
        if (at + bitmapBytes + blockBytes > footerAt) {
            return damaged(name + " at " + std::to_string(at) + " lies outside the file");
        }
        extents.push_back({at, at + bitmapBytes + blockBytes, name});
    }
    // Once sorted by start, an overlap anywhere shows up between some two neighbours, so one pass
    // is enough. Two entries that name the same place are caught as well.
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.from < b.from; });
    for (std::size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].from < extents[i - 1].to) return damaged(extents[i - 1].name + " and " + extents[i].name + " overlap");
    }
    return std::unique_ptr<DynamicVhdDriver>(
        new DynamicVhdDriver(std::move(file), footer, tableAt, blockBytes, dataBytes, std::move(table)));
}

// Lays out the footer's copy, the header, the table and the footer, with no blocks. The file must
// hold nothing beyond these, because the constructor takes its last bytes for the footer. The
// block size is used as given; open() accepts the file again only if it is a power of two from 512
// bytes to 256 MiB.
std::unique_ptr<DynamicVhdDriver> DynamicVhdDriver::create(DriverFile file, const pc::DiskGeometry& geometry,
                                                           std::int64_t unixTime, const std::array<std::uint8_t, 16>& uniqueId,
                                                           std::uint32_t blockBytes) {
    const std::uint64_t dataBytes = geometry.imageBytes();
    const auto blocks = static_cast<std::uint32_t>(roundUp(dataBytes, blockBytes) / blockBytes);
    const std::uint64_t tableAt = VhdFooter::DYNAMIC_HEADER_AT + VhdDynamicHeader::SIZE;
    // Four bytes of FFh make one unused entry. The padding to a whole sector is filled alike: 10
    // blocks need 40 bytes and get 512.
    const std::vector<std::uint8_t> table(roundUp(std::uint64_t{blocks} * 4, SECTOR), 0xFF);
    const auto footer = VhdFooter::of(geometry, VhdFooter::DYNAMIC, unixTime, uniqueId);
    file.writeAt(0, footer.bytes());
    file.writeAt(VhdFooter::DYNAMIC_HEADER_AT, VhdDynamicHeader::of(tableAt, blocks, blockBytes).bytes());
    file.writeAt(tableAt, table);
    file.writeAt(tableAt + table.size(), footer.bytes());
    return std::unique_ptr<DynamicVhdDriver>(new DynamicVhdDriver(std::move(file), footer, tableAt, blockBytes, dataBytes,
                                                                  std::vector<std::uint32_t>(blocks, VhdDynamicHeader::UNUSED)));
}

// Counts from the table in memory, so blocks whose entries still wait for a sync are included.
std::uint32_t DynamicVhdDriver::allocatedBlocks() const {
    return static_cast<std::uint32_t>(
        std::count_if(table_.begin(), table_.end(), [](std::uint32_t entry) { return entry != VhdDynamicHeader::UNUSED; }));
}

// Checks the whole request before the first call, so one that does not fit touches nothing. With 2
// MiB blocks, 3 MiB at offset 1 MiB becomes 1 MiB at 1 MiB within block 0, then all 2 MiB of block
// 1. An empty request makes no calls.
template <typename Each>
void DynamicVhdDriver::forEachPiece(std::uint64_t offset, std::uint64_t length, Each each) const {
    // The length is compared with what remains after the offset, since the sum of the two could
    // wrap.
    if (offset % SECTOR != 0 || length % SECTOR != 0 || offset > dataBytes_ || length > dataBytes_ - offset) {
        throw pc::DiskImageError(file_.path() + ": a request of " + std::to_string(length) + " bytes at " +
                                 std::to_string(offset) + " does not fit its " + std::to_string(dataBytes_));
    }
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t at = offset + done;
        const auto within = static_cast<std::uint32_t>(at % blockBytes_);
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, blockBytes_ - within));
        each(Piece{static_cast<std::uint32_t>(at / blockBytes_), within, static_cast<std::size_t>(done), piece});
        done += piece;
    }
}

// Only for an allocated block. The data follows the bitmap: entry 4, a 512-byte bitmap and 1024
// within the block give 2048 + 512 + 1024 = 3584.
std::uint64_t DynamicVhdDriver::dataAt(const Piece& piece) const {
    return std::uint64_t{table_[piece.block]} * SECTOR + bitmapBytes_ + piece.within;
}

// Reads the bitmap on first use, and only for an allocated block. An empty vector means not
// loaded, which is unambiguous because a bitmap takes at least one sector.
const std::vector<std::uint8_t>& DynamicVhdDriver::bitmap(std::uint32_t block) {
    std::vector<std::uint8_t>& bits = bitmaps_[block];
    if (bits.empty()) {
        // Kept only once read whole: a failed read leaves it to be read again.
        std::vector<std::uint8_t> read(bitmapBytes_);
        file_.readAt(std::uint64_t{table_[block]} * SECTOR, read);
        bits = std::move(read);
    }
    return bits;
}

// A piece with both kinds of sector gives false for either value of `set`, so false does not mean
// that all its bits are the opposite.
bool DynamicVhdDriver::bitsAre(const Piece& piece, bool set) {
    const auto& bits = bitmap(piece.block);
    const std::uint32_t first = piece.within / SECTOR;
    const auto last = static_cast<std::uint32_t>(first + piece.length / SECTOR);
    for (std::uint32_t sector = first; sector < last; ++sector) {
        if (bitOf(bits, sector) != set) return false;
    }
    return true;
}

void DynamicVhdDriver::readPiece(const Piece& piece, std::span<std::uint8_t> into) {
    if (table_[piece.block] == VhdDynamicHeader::UNUSED) {
        std::fill(into.begin(), into.end(), 0);
        return;
    }
    // A fully present piece needs just one read.
    if (bitsAre(piece, true)) {
        file_.readAt(dataAt(piece), into);
        return;
    }
    // Sectors with their bit clear hold nothing yet: zeros. Runs of either kind in one call each.
    const auto& bits = bitmap(piece.block);
    // The loop counts sectors from the start of the piece, the bitmap from the start of the block.
    const std::uint32_t first = piece.within / SECTOR;
    for (std::size_t sector = 0; sector < piece.length / SECTOR;) {
        const bool present = bitOf(bits, first + static_cast<std::uint32_t>(sector));
        // Bits 1, 1, 0, 1 make three runs: two sectors read, one filled with zeros, one read.
        std::size_t end = sector + 1;
        while (end < piece.length / SECTOR && bitOf(bits, first + static_cast<std::uint32_t>(end)) == present) ++end;
        const auto run = into.subspan(sector * SECTOR, (end - sector) * SECTOR);
        if (present) {
            file_.readAt(dataAt(piece) + sector * SECTOR, run);
        } else {
            std::fill(run.begin(), run.end(), 0);
        }
        sector = end;
    }
}

void DynamicVhdDriver::read(std::uint64_t offset, std::span<std::uint8_t> into) {
    forEachPiece(offset, into.size(), [&](const Piece& piece) { readPiece(piece, into.subspan(piece.at, piece.length)); });
}

// The new block goes where the footer is, so that the file grows by one block. The footer is
// written at the new end first and synced, so that the file ends in a good footer at every moment,
// on the medium too; then the data, then the bitmap over the old footer. The table entry that
// makes the block part of the drive waits for the next sync, which makes the data last: a crash at
// any point leaves the drive as it was or with the block. That sync also lets the entries of the
// blocks allocated before go out.
void DynamicVhdDriver::allocate(const Piece& piece, std::span<const std::uint8_t> from) {
    // An entry can only name a whole sector, while an opened file may have its footer elsewhere: a
    // footer at 3000 puts the block at 3072.
    const std::uint64_t at = roundUp(footerAt_, SECTOR);
    const std::uint64_t newFooterAt = at + bitmapBytes_ + blockBytes_;
    // Refused before anything is written. The block's own sector number thereby stays below the
    // value that marks an unused entry.
    if (newFooterAt / SECTOR >= VhdDynamicHeader::UNUSED) {
        throw pc::DiskImageError(file_.path() + ": cannot write: the dynamic VHD cannot grow beyond 2 TiB");
    }
    file_.writeAt(newFooterAt, footer_.bytes());
    file_.sync();
    // This has to come before the new block joins the held entries: the sync above covers the data
    // of earlier writes, not that of this block.
    writeHeld();
    // The rest of the block lies beyond the file's old end: zeros.
    file_.writeAt(at + bitmapBytes_ + piece.within, from);
    std::vector<std::uint8_t> bits(bitmapBytes_, 0xFF);  // every sector present
    file_.writeAt(at, bits);
    // Memory changes only after every write has succeeded, so an exception above leaves the block
    // unallocated here.
    table_[piece.block] = static_cast<std::uint32_t>(at / SECTOR);
    bitmaps_[piece.block] = std::move(bits);
    footerAt_ = newFooterAt;
    heldEntries_.push_back(piece.block);
}

// Call only after a sync that covers the data these entries and bitmaps announce. Each is taken
// off its list after its write, so one that fails is still held for the next attempt.
void DynamicVhdDriver::writeHeld() {
    while (!heldEntries_.empty()) {
        const std::uint32_t block = heldEntries_.back();
        // Entries are 4 bytes, so block 5 has its entry 20 bytes into the table.
        file_.writeAt(tableAt_ + 4 * std::uint64_t{block}, bigEndian(table_[block]));
        heldEntries_.pop_back();
    }
    while (!heldBitmaps_.empty()) {
        const std::uint32_t block = heldBitmaps_.back();
        file_.writeAt(std::uint64_t{table_[block]} * SECTOR, bitmaps_[block]);
        heldBitmaps_.pop_back();
    }
}

// The medium may take unsynced writes in any order, hence two syncs: the first for the data, the
// second for the entries and bitmaps that make it visible. If the first throws, nothing held is
// written.
void DynamicVhdDriver::sync() {
    file_.sync();
    if (heldEntries_.empty() && heldBitmaps_.empty()) return;
    writeHeld();
    file_.sync();
}

DynamicVhdDriver::~DynamicVhdDriver() {
    // What waits is kept as sync() keeps it; where that fails the drive stays as at the last sync.
    if (heldEntries_.empty() && heldBitmaps_.empty()) return;
    // An exception leaving a destructor would end the program.
    try {
        sync();
    } catch (const pc::DiskImageError&) {
    }
}

void DynamicVhdDriver::write(std::uint64_t offset, std::span<const std::uint8_t> from) {
    forEachPiece(offset, from.size(), [&](const Piece& piece) {
        const auto bytes = from.subspan(piece.at, piece.length);
        if (table_[piece.block] == VhdDynamicHeader::UNUSED) {
            if (!allZero(bytes)) allocate(piece, bytes);  // zeros where a block reads as zeros already
            return;
        }
        file_.writeAt(dataAt(piece), bytes);
        // This call also loads the bitmap, which the lines below change in place. Blocks that
        // allocate() made have every bit set and return here, so only blocks that came with an
        // opened file go on.
        if (bitsAre(piece, true)) return;
        // The sectors' bits set once their data is on the medium (the next sync); in memory now.
        std::vector<std::uint8_t>& bits = bitmaps_[piece.block];
        const std::uint32_t first = piece.within / SECTOR;
        for (std::uint32_t sector = first; sector < first + piece.length / SECTOR; ++sector) {
            // Sector 10 sets 20h in byte 1; bits already set stay set.
            bits[sector / 8] = static_cast<std::uint8_t>(bits[sector / 8] | (0x80 >> (sector % 8)));
        }
        // A block is listed once however often it is written between syncs, as the whole bitmap
        // goes out at once.
        if (std::find(heldBitmaps_.begin(), heldBitmaps_.end(), piece.block) == heldBitmaps_.end()) heldBitmaps_.push_back(piece.block);
    });
}

// Never allocates a block and leaves the bitmaps alone: present sectors get zeros as data, and
// absent ones read as zeros already. A piece with both kinds is written in full.
void DynamicVhdDriver::zero(std::uint64_t offset, std::uint64_t length) {
    forEachPiece(offset, length, [&](const Piece& piece) {
        if (table_[piece.block] == VhdDynamicHeader::UNUSED || bitsAre(piece, false)) return;
        // Readers that take an allocated block's data whatever its bitmap says find zeros too.
        const auto zeros = zeroBytes();
        for (std::size_t done = 0; done < piece.length;) {
            // The buffer of zeros holds 2 MiB, so a 5 MiB piece goes out as 2, 2 and 1.
            const std::size_t run = std::min(piece.length - done, zeros.size());
            file_.writeAt(dataAt(piece) + done, zeros.first(run));
            done += run;
        }
    });
}

// Does the work of zero() without allocating or throwing, so it repeats the request check and the
// cutting at blocks rather than call forEachPiece, which throws. Bitmaps are not consulted, since
// loading one allocates; allocated blocks are written whatever their bits say. Returns 0 or an
// errno value, and does not sync.
int DynamicVhdDriver::zeroOnStop(std::uint64_t offset, std::uint64_t length) noexcept {
    if (offset % SECTOR != 0 || length % SECTOR != 0 || offset > dataBytes_ || length > dataBytes_ - offset) return EINVAL;
    const auto zeros = zeroBytes();
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t at = offset + done;
        const std::uint64_t within = at % blockBytes_;
        const std::uint64_t piece = std::min<std::uint64_t>(length - done, blockBytes_ - within);
        const std::uint32_t entry = table_[static_cast<std::size_t>(at / blockBytes_)];
        // For an unallocated block the loop does not run at all, and its offset is never used.
        for (std::uint64_t put = 0; entry != VhdDynamicHeader::UNUSED && put < piece;) {
            const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(piece - put, zeros.size()));
            const auto to = static_cast<off_t>(std::uint64_t{entry} * SECTOR + bitmapBytes_ + within + put);
            const ssize_t wrote = retryInterrupted([&] { return ::pwrite(file_.descriptor(), zeros.data(), bytes, to); });
            // A write that moves nothing sets no errno and would repeat forever, so it is reported
            // as a full disk. A short write just goes on from where it stopped.
            if (wrote <= 0) return wrote < 0 ? errno : ENOSPC;
            put += static_cast<std::uint64_t>(wrote);
        }
        done += piece;
    }
    return 0;
}

// Answers from the table and the bitmaps without looking at data, so false may also be given for
// sectors that hold zeros.
bool DynamicVhdDriver::knownZero(std::uint64_t offset, std::uint64_t length) {
    bool zero = true;
    forEachPiece(offset, length, [&](const Piece& piece) {
        // After one piece has failed, the others are passed over without loading their bitmaps.
        if (!zero || table_[piece.block] == VhdDynamicHeader::UNUSED) return;
        // A bitmap that cannot be read leaves the range not known; the read that needs it says why.
        try {
            zero = bitsAre(piece, false);
        } catch (const pc::DiskImageError&) {
            zero = false;
        }
    });
    return zero;
}

}  // namespace korvel::host
