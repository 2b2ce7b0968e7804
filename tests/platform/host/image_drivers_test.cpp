// Each image driver held call by call against a plain backend that writes everything: random
// sequences of reads, writes (of data, of zeros, of both), zero ranges, known-zero questions and
// syncs give the same bytes, a range said to be known zero reads as zeros, the file opened again
// by its content holds the same data, and a dynamic VHD allocates a block only for data that is
// not all zeros. Then what a dynamic VHD made elsewhere may hold (sector bitmaps with clear bits),
// the damage its opening finds, and a full file system in the middle of an allocation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/fixed_vhd_driver.h"
#include "platform/host/hdi_image_driver.h"
#include "platform/host/image_drivers.h"
#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_image.h"
#include "support/korvel_process.h"
#include "support/small_file_system.h"

namespace korvel {
namespace {

using host::ContainerKind;
using host::DriverFile;
using host::DynamicVhdDriver;

constexpr std::uint64_t SECTOR = 512;

using Create = std::function<std::unique_ptr<pc::ImageDriver>(DriverFile, const pc::DiskGeometry&)>;

// Passes the block size through, with a time of zero and an id of zeros, so that the same calls
// give the same file.
std::unique_ptr<pc::ImageDriver> dynamicVhd(DriverFile file, const pc::DiskGeometry& geometry, std::uint32_t blockBytes) {
    return DynamicVhdDriver::create(std::move(file), geometry, 0, {}, blockBytes);
}

// The kind is what the finished file must be recognised as when it is opened again. The block size
// also serves as a flag: checks on blocks are skipped where it is 0.
struct Container {
    const char* name;
    ContainerKind kind;
    pc::DiskGeometry geometry;
    std::uint32_t blockBytes;  // a dynamic VHD's; 0 for the others
    Create create;
};

// 20 x 2 x 17 is 680 sectors, exactly 85 blocks of 4 KiB. 130 x 4 x 17 is 8840 sectors, two blocks
// of 2 MiB and part of a third, so the second dynamic disk also covers a last block cut short by
// the end of the disk.
const Container CONTAINERS[] = {
    {"raw", ContainerKind::RAW, {20, 2, 17}, 0,
     [](DriverFile file, const pc::DiskGeometry& g) {
         // The driver is created by value and moved to the heap, so that the different drivers fit
         // the one Create signature.
         return std::make_unique<host::RawImageDriver>(host::RawImageDriver::create(std::move(file), g.imageBytes()));
     }},
    {"fixed VHD", ContainerKind::FIXED_VHD, {20, 2, 17}, 0,
     [](DriverFile file, const pc::DiskGeometry& g) {
         return std::make_unique<host::FixedVhdDriver>(host::FixedVhdDriver::create(std::move(file), g, 0, {}));
     }},
    {"HDI", ContainerKind::HDI, {20, 2, 17}, 0,
     [](DriverFile file, const pc::DiskGeometry& g) {
         return std::make_unique<host::HdiImageDriver>(host::HdiImageDriver::create(std::move(file), g));
     }},
    // Blocks of 8 sectors, so that a track spans three and a call many; and the usual 2 MiB.
    {"dynamic VHD, 4 KiB blocks", ContainerKind::DYNAMIC_VHD, {20, 2, 17}, 4096,
     [](DriverFile file, const pc::DiskGeometry& g) { return dynamicVhd(std::move(file), g, 4096); }},
    {"dynamic VHD, 2 MiB blocks", ContainerKind::DYNAMIC_VHD, {130, 4, 17}, 2u << 20,
     [](DriverFile file, const pc::DiskGeometry& g) { return dynamicVhd(std::move(file), g, 2u << 20); }},
};

// A file of its own, closed at the end.
struct TestFile {
    // The order of the members matters: the path is built from the directory, and the descriptor
    // is opened from the path.
    TemporaryDirectory directory;
    std::string path = directory.path() + "/image";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ~TestFile() { ::close(fd); }
    // Closing the descriptor remains this struct's task, so a driver made from it must be gone
    // before the TestFile is.
    DriverFile file() const { return DriverFile(fd, path); }
};

// An empty range counts as zeros.
bool zeros(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; });
}

std::vector<std::uint8_t> readAll(pc::ImageDriver& driver) {
    std::vector<std::uint8_t> bytes(driver.size());
    driver.read(0, bytes);
    return bytes;
}

TEST(ImageDrivers, EachDriverMatchesAPlainBackendCallByCall) {
    constexpr int SEEDS = 4;
    constexpr int CALLS = 600;
    for (const Container& container : CONTAINERS) {
        for (int seed = 1; seed <= SEEDS; ++seed) {
            SCOPED_TRACE(std::string(container.name) + ", seed " + std::to_string(seed));
            TestFile file;
            ASSERT_GE(file.fd, 0);
            auto driver = container.create(file.file(), container.geometry);
            const std::uint64_t bytes = container.geometry.imageBytes();
            ASSERT_EQ(driver->size(), bytes);
            // A newly created image must read as zeros, so the model starts that way without a
            // first write.
            std::vector<std::uint8_t> plain(bytes, 0);
            // Blocks are added and not taken out again: zeroing a range later does not give its
            // block back.
            std::set<std::uint64_t> written;  // the blocks a write brought bytes other than zeros
            // The standard fixes this generator's sequence for a seed, so the container, seed and
            // call named in a failure are enough to repeat it.
            std::mt19937 random(static_cast<unsigned>(seed));
            const std::uint64_t sectors = bytes / SECTOR;
            // Stops at the first failure, since later differences would mostly follow from it.
            // HasFailure covers the whole test, so runs still to come make no calls either.
            for (int call = 0; call < CALLS && !HasFailure(); ++call) {
                SCOPED_TRACE("call " + std::to_string(call));
                // A range of sectors: mostly short, some a whole track or a dynamic block exactly.
                std::uint64_t first = random() % sectors;
                // Up to 48 sectors, which can touch seven blocks of 8 when the range does not
                // start on a block boundary.
                std::uint64_t count = 1 + random() % 48;
                if (random() % 8 == 0) {
                    // Half of the aligned calls on a dynamic VHD take one block, the rest one
                    // track. The block is needed to reach the case where a call covers a block
                    // completely.
                    const std::uint64_t unit = container.blockBytes != 0 && random() % 2 ? container.blockBytes / SECTOR : 17;
                    // Rounds down to a multiple of the unit: sector 100 becomes 85 for a track of
                    // 17 and 96 for a block of 8.
                    first = first / unit * unit;
                    count = unit;
                }
                // Cut at the end of the disk. The first sector lies inside it, so at least one
                // sector is left: from 670 of 680, a count of 48 becomes 10.
                count = std::min(count, sectors - first);
                const std::uint64_t offset = first * SECTOR;
                const std::uint64_t length = count * SECTOR;
                // A view into the model, so changes made through it change the model itself.
                const auto here = std::span(plain).subspan(offset, length);
                switch (random() % 10) {
                    case 0:
                    case 1:
                    case 2:
                    case 3: {  // data, zeros or both, sector by sector
                        // 0 fills the sectors with data, 1 leaves them as zeros, and 2 decides
                        // sector by sector, which gives blocks where data and zeros meet.
                        const unsigned kind = random() % 3;
                        std::vector<std::uint8_t> data(length, 0);
                        for (std::uint64_t s = 0; s < count; ++s) {
                            if (kind == 1 || (kind == 2 && random() % 2)) continue;
                            for (std::uint64_t i = 0; i < SECTOR; ++i) data[s * SECTOR + i] = static_cast<std::uint8_t>(random());
                        }
                        driver->write(offset, data);
                        std::copy(data.begin(), data.end(), here.begin());
                        if (container.blockBytes != 0) {
                            // Walks the write in pieces that end at block boundaries. With
                            // 4096-byte blocks, 10240 bytes written at 1536 split at 2560 and 6656
                            // into parts of blocks 0, 1 and 2.
                            for (std::uint64_t at = 0; at < length;) {
                                const std::uint64_t block = (offset + at) / container.blockBytes;
                                const std::uint64_t end = std::min(length, (block + 1) * container.blockBytes - offset);
                                // The part within the block decides, not the whole write: one call
                                // may allocate a block and pass over its neighbour.
                                if (!zeros(std::span(data).subspan(at, end - at))) written.insert(block);
                                at = end;
                            }
                        }
                        break;
                    }
                    case 4:
                    case 5:
                    case 6: {
                        // Filled with something other than zeros, so a driver that skips a hole
                        // instead of clearing the buffer is noticed.
                        std::vector<std::uint8_t> read(length, 0xA5);
                        driver->read(offset, read);
                        EXPECT_TRUE(std::equal(read.begin(), read.end(), here.begin()))
                            << "a read of " << count << " sectors at sector " << first << " differs";
                        break;
                    }
                    case 7:
                        // The set of written blocks stays as it is: zeroing must neither allocate
                        // a block nor free one.
                        driver->zero(offset, length);
                        std::fill(here.begin(), here.end(), 0);
                        break;
                    case 8:
                        // A no is acceptable even for a range of zeros; a yes must be true.
                        if (driver->knownZero(offset, length)) {
                            EXPECT_TRUE(zeros(here)) << count << " sectors at sector " << first << " called known zeros";
                        }
                        break;
                    case 9: driver->sync(); break;
                }
            }
            if (auto* dynamic = dynamic_cast<DynamicVhdDriver*>(driver.get())) {
                // Compared after the calls, so it also covers writes of zeros and zeroed ranges,
                // which must not have added a block.
                EXPECT_EQ(dynamic->allocatedBlocks(), written.size())
                    << "a block is allocated exactly when a write brings it data that is not all zeros";
            }
            // Every block never written with data is known to be zeros, where the container can tell.
            if (container.blockBytes != 0) {
                for (std::uint64_t at = 0; at < bytes; at += container.blockBytes) {
                    // The last block may reach beyond the disk, so its length is cut to what is
                    // there.
                    const std::uint64_t length = std::min<std::uint64_t>(container.blockBytes, bytes - at);
                    // Stricter than the question asked during the calls: an untouched block must
                    // be known to be zeros, and a block that once received data must not be, even
                    // if it was zeroed since.
                    EXPECT_EQ(driver->knownZero(at, length), written.count(at / container.blockBytes) == 0) << "block at " << at;
                }
            }
            // No sync comes first, so letting go of the driver must itself leave the file
            // complete. It has to happen before the file is opened again.
            driver.reset();
            // Neither the kind nor the geometry is passed; both have to come from the file.
            auto opened = host::OpenImage::open(file.path, host::ImageAccess::READ_ONLY);
            ASSERT_TRUE(opened) << opened.problem().text();
            EXPECT_EQ(opened->layout().kind, container.kind);
            EXPECT_TRUE(readAll(opened->driver()) == plain) << "the file opened again holds other data";
        }
    }
}

// A dynamic VHD of four 4 KiB blocks with block 0 allocated by a write of data: its file, and
// where the block's bitmap lies in it.
struct SmallDynamicVhd {
    TestFile file;
    std::uint64_t bitmapAt = 0;
    std::vector<std::uint8_t> data = std::vector<std::uint8_t>(4096);

    SmallDynamicVhd() {
        // 1 x 2 x 17 is 34 sectors: four full blocks of 8 and two sectors of a fifth.
        auto driver = DynamicVhdDriver::create(file.file(), {1, 2, 17}, 0, {}, 4096);
        // Values from 1 to 251, without a zero, so zeros read later can only come from the bitmap.
        // Since 251 does not divide 512, sectors differ too: the first starts with 1, the second
        // with 11.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 251 + 1);
        driver->write(0, data);
        driver->sync();  // the block's table entry goes out
        std::uint8_t entry[4];
        // The table follows the footer's copy (512 bytes) and the dynamic header (1024). EXPECT is
        // used because ASSERT returns from the function and cannot stand in a constructor.
        EXPECT_EQ(::pread(file.fd, entry, 4, 1536), 4);
        // An entry is a big-endian sector number, and the block it points to begins with its
        // bitmap.
        bitmapAt = (std::uint64_t{entry[0]} << 24 | std::uint64_t{entry[1]} << 16 | entry[2] << 8 | entry[3]) * SECTOR;
    }
    // Writes through the struct's own descriptor, past the driver. A failed ASSERT leaves only
    // this function, not the test that called it.
    void put(std::uint64_t at, std::vector<std::uint8_t> bytes) const {
        ASSERT_EQ(::pwrite(file.fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    }
    std::uint8_t byteAt(std::uint64_t at) const {
        std::uint8_t byte = 0;
        EXPECT_EQ(::pread(file.fd, &byte, 1, static_cast<off_t>(at)), 1);
        return byte;
    }
    Outcome<host::OpenImage> open() const { return host::OpenImage::open(file.path, host::ImageAccess::READ_WRITE); }
};

TEST(ImageDrivers, ASectorWhoseBitmapBitIsClearReadsAsZerosUntilWritten) {
    SmallDynamicVhd vhd;
    // The highest bit belongs to the first sector: C0h is 1100 0000.
    vhd.put(vhd.bitmapAt, {0xC0});  // sectors 0 and 1 present, 2 to 7 not (their data is there all the same)
    {
        auto opened = vhd.open();
        ASSERT_TRUE(opened) << opened.problem().text();
        pc::ImageDriver& driver = opened->driver();
        // Two sectors of the written data, then zeros for the six whose bits are clear.
        std::vector<std::uint8_t> expected(vhd.data.begin(), vhd.data.begin() + 1024);
        expected.resize(4096, 0);
        EXPECT_TRUE(readAll(driver).size() == 17 * 2 * SECTOR);
        std::vector<std::uint8_t> block(4096);
        driver.read(0, block);
        EXPECT_TRUE(block == expected);
        EXPECT_TRUE(driver.knownZero(2 * SECTOR, 6 * SECTOR));
        // Sectors 1 and 2: one sector present is enough to deny it for the range.
        EXPECT_FALSE(driver.knownZero(SECTOR, 2 * SECTOR));
        const std::vector<std::uint8_t> sector(SECTOR, 0x5A);
        // Sector 4 is bit 08h, so C0h should become C8h. The image is closed at the end of this
        // scope, before the byte is read from the file.
        driver.write(4 * SECTOR, sector);
    }
    EXPECT_EQ(vhd.byteAt(vhd.bitmapAt), 0xC8) << "the written sector's bit is set, and no other";
    auto opened = vhd.open();
    ASSERT_TRUE(opened) << opened.problem().text();
    std::vector<std::uint8_t> block(4096);
    opened->driver().read(0, block);
    // Sectors 2, 3 and 5 to 7 still have their old data in the file. Setting too many bits in the
    // write above would bring it back here.
    EXPECT_TRUE(zeros(std::span(block).subspan(2 * SECTOR, 2 * SECTOR)) && zeros(std::span(block).subspan(5 * SECTOR)));
    EXPECT_EQ(block[4 * SECTOR], 0x5A);
}

TEST(ImageDrivers, OpeningADamagedDynamicVhdNamesTheDamage) {
    // The header's checksum made right again after a change, so that the change itself is found.
    const auto header = [](const SmallDynamicVhd& vhd, std::size_t at, std::vector<std::uint8_t> bytes) {
        // The offset counts from the start of the header, which lies at 512. The change goes in
        // first, since the new checksum has to be computed over it.
        vhd.put(512 + at, bytes);
        std::array<std::uint8_t, host::VhdDynamicHeader::SIZE> read{};
        EXPECT_EQ(::pread(vhd.file.fd, read.data(), read.size(), 512), static_cast<ssize_t>(read.size()));
        const std::uint32_t sum = host::VhdDynamicHeader::fromBytes(read).computedChecksum();
        // Stored at 36 of the header, high byte first.
        vhd.put(512 + 36, {static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
                           static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)});
    };
    struct Case {
        const char* what;
        std::function<void(const SmallDynamicVhd&)> damage;
        const char* problem;
    };
    // The first two cases leave the checksum wrong. The missing signature is reported all the
    // same, so it must be checked before the checksum. The table has five entries, so 2 are too
    // few. Byte 1540 starts the entry of block 1: 1000h sectors of 512 bytes is 2097152. Copying
    // entry 0 there makes two blocks share a place, and an entry of 3 points to 1536, where the
    // table itself lies.
    const Case cases[] = {
        {"a header byte", [](const SmallDynamicVhd& vhd) { vhd.put(512 + 31, {9}); }, "its dynamic disk header's checksum is"},
        {"no header", [](const SmallDynamicVhd& vhd) { vhd.put(512, {'x'}); }, "no dynamic disk header (\"cxsparse\") at 512"},
        {"block size", [&](const SmallDynamicVhd& vhd) { header(vhd, 32, {0, 0, 0x0B, 0xB8}); }, "its block size 3000 is not a power of two"},
        {"too few entries", [&](const SmallDynamicVhd& vhd) { header(vhd, 28, {0, 0, 0, 2}); }, "its table has 2 entries"},
        {"table beyond the end", [&](const SmallDynamicVhd& vhd) { header(vhd, 16, {0, 0, 0, 0, 0, 0x10, 0, 0}); },
         "its block allocation table at 1048576 lies outside the file"},
        {"block beyond the end", [](const SmallDynamicVhd& vhd) { vhd.put(1540, {0, 0, 0x10, 0}); },
         "block 1 at 2097152 lies outside the file"},
        {"blocks overlapping",
         [](const SmallDynamicVhd& vhd) { vhd.put(1540, {vhd.byteAt(1536), vhd.byteAt(1537), vhd.byteAt(1538), vhd.byteAt(1539)}); },
         "block 0 and block 1 overlap"},
        {"block over the table", [](const SmallDynamicVhd& vhd) { vhd.put(1536, {0, 0, 0, 3}); },
         "the block allocation table and block 0 overlap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new image for every case, so the damages do not add up.
        SmallDynamicVhd vhd;
        c.damage(vhd);
        auto opened = vhd.open();
        ASSERT_FALSE(opened);
        // The path and the common beginning are part of what is looked for, so a problem from
        // another check cannot pass.
        EXPECT_NE(opened.problem().text().find(vhd.file.path + ": is a damaged dynamic VHD: " + c.problem),
                  std::string::npos)
            << opened.problem().text();
    }
}

TEST(ImageDrivers, AnAllocationThatFindsTheFileSystemFullLeavesTheDynamicVhdAsItWas) {
    SmallFileSystem small(1 << 20);
    // Where the small file system cannot be mounted, the test is skipped with the reason rather
    // than failed.
    if (!small.mounted()) GTEST_SKIP() << small.skipReason();
    const std::string path = small.path() + "/d.vhd";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> data(17 * SECTOR, 0x33);
    {
        auto driver = DynamicVhdDriver::create(DriverFile(fd, path), {20, 2, 17}, 0, {}, 4096);
        // Sectors 0 to 16 allocate blocks 0 to 2 while there is still room.
        driver->write(0, data);
        small.fill();
        // Starts at sector 170, in block 21, which has no place in the file yet, so the write must
        // find new space and throw.
        EXPECT_THROW(driver->write(10 * 17 * SECTOR, data), pc::DiskImageError);
        // A second failure, from sector 340 in block 42 on, shows that the first did not leave the
        // driver believing in space it never got.
        EXPECT_THROW(driver->write(20 * 17 * SECTOR, data), pc::DiskImageError);
    }
    ::close(fd);
    // Comes after the driver is gone, so whatever it still had to write while closing was written
    // with the file system full.
    small.release();
    auto opened = host::OpenImage::open(path, host::ImageAccess::READ_ONLY);
    ASSERT_TRUE(opened) << opened.problem().text();
    // The first track and then zeros: neither failed write may show, and opening must not find
    // damage.
    std::vector<std::uint8_t> expected(opened->driver().size(), 0);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_TRUE(readAll(opened->driver()) == expected);
}

}  // namespace
}  // namespace korvel
