// The image file held call by call against a plain image in memory, over each container it can
// stand on: random runs of reads, writes (new data, zeros, a track written back from the memory it
// was read into, where it was read or elsewhere, whatever was written there since),
// format zeros in order and out of it, track formats, syncs and reopenings must read the same
// bytes and leave the same data and formats. The image file skips writes and holds zeros back;
// any of those rules that loses or invents a byte shows here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host/driver_file.h"
#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/hdi_image_driver.h"
#include "platform/host/image_file.h"
#include "platform/pc/memory_disk_image.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

using host::ImageFile;

// Two dynamic VHD blocks and a part of a third; zero batches of 512 KiB span several tracks.
constexpr pc::DiskGeometry DRIVE{70, 4, 17};
constexpr std::uint64_t TRACK = pc::TRACK_BYTES;

enum class Container { OWN_RAW, ATTACHED_DYNAMIC_VHD, ATTACHED_HDI };

struct Drive {
    Container container;
    std::string path;
    std::string stateBase;

    std::unique_ptr<ImageFile> open() const {
        auto opened = container == Container::OWN_RAW ? ImageFile::open(path, DRIVE) : ImageFile::openAttached(path, stateBase, DRIVE);
        EXPECT_TRUE(opened) << opened.problem().text();
        return std::move(opened).value_or(nullptr);
    }
};

// A new drive of the container, every track formatted at interleave 2, all zeros.
std::unique_ptr<ImageFile> makeDrive(const Drive& drive) {
    if (drive.container == Container::OWN_RAW) {
        auto created = ImageFile::create(drive.path, DRIVE, 2);
        EXPECT_TRUE(created) << created.problem().text();
        return std::move(created).value_or(nullptr);
    }
    const int fd = ::open(drive.path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(fd, 0);
    if (drive.container == Container::ATTACHED_DYNAMIC_VHD) {
        // Blocks of 64 KiB: many of them, so that allocation order and bitmaps are exercised.
        host::DynamicVhdDriver::create(host::DriverFile(fd, drive.path), DRIVE, 0, {}, 64u << 10);
    } else {
        host::HdiImageDriver::create(host::DriverFile(fd, drive.path), DRIVE);
    }
    ::close(fd);
    auto attached = ImageFile::attach(drive.path, drive.stateBase, DRIVE, 2);
    EXPECT_TRUE(attached) << attached.problem().text();
    return std::move(attached).value_or(nullptr);
}

void expectSame(pc::DiskImage& image, pc::MemoryDiskImage& plain, const std::string& when) {
    std::vector<std::uint8_t> bytes(DRIVE.imageBytes());
    image.readData(0, bytes);
    const auto expected = plain.data();
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin())) << when << ": the data differs";
    for (std::uint32_t track = 0; track < DRIVE.tracks(); ++track) {
        ASSERT_EQ(image.track(track), plain.track(track)) << when << ": track " << track;
    }
}

TEST(ImageFileDifferential, EveryContainerReadsAndKeepsWhatAPlainImageDoes) {
    const std::pair<Container, const char*> containers[] = {
        {Container::OWN_RAW, "own raw image"},
        {Container::ATTACHED_DYNAMIC_VHD, "attached dynamic VHD"},
        {Container::ATTACHED_HDI, "attached HDI"},
    };
    for (const auto& [container, name] : containers) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
            TemporaryDirectory place;
            const Drive drive{container, place.path() + "/drive.img", place.path() + "/state"};
            auto image = makeDrive(drive);
            ASSERT_TRUE(image);
            pc::MemoryDiskImage plain(DRIVE);
            pc::formatAtFactory(plain, 2);
            std::mt19937 random(seed);
            const auto below = [&](std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random); };
            // The memory every read goes into, as a run's track buffer; what the last one read.
            std::vector<std::uint8_t> buffer(17 * 512);
            std::span<std::uint8_t> lastRead;
            std::uint64_t lastReadAt = 0;
            std::uint64_t nextFormat = 0;  // where a pass of formats goes on, track by track
            // Data on every other track, so that reads bring more than zeros and the rest stays new.
            for (std::uint64_t track = 0; track < DRIVE.tracks(); track += 2) {
                std::vector<std::uint8_t> data(TRACK);
                for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
                image->writeData(track * TRACK, data);
                plain.writeData(track * TRACK, data);
            }
            for (unsigned step = 0; step < 600; ++step) {
                // A third of the calls on the track last read, so that writes and formats come
                // between a read and its write-back.
                const std::uint64_t track = !lastRead.empty() && below(3) == 0 ? lastReadAt / TRACK : below(DRIVE.tracks());
                const std::uint64_t sectors = 1 + below(17);
                const std::uint64_t at = track * TRACK + below(17 - sectors + 1) * 512;
                const std::string what = "step " + std::to_string(step);
                switch (below(9)) {
                    case 0:
                    case 1: {  // a read, as a run reads a track or part of one
                        const std::span<std::uint8_t> got = std::span(buffer).first(sectors * 512);
                        std::vector<std::uint8_t> want(sectors * 512);
                        image->readData(at, got);
                        plain.readData(at, want);
                        ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << what << ": read at " << at;
                        lastRead = got;
                        lastReadAt = at;
                        break;
                    }
                    case 2: {  // new data
                        std::vector<std::uint8_t> data(sectors * 512);
                        for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
                        image->writeData(at, data);
                        plain.writeData(at, data);
                        break;
                    }
                    case 3: {  // zeros written as data
                        const std::vector<std::uint8_t> zeros(sectors * 512);
                        image->writeData(at, zeros);
                        plain.writeData(at, zeros);
                        break;
                    }
                    case 4: {  // the last read written back from its memory, whole or a part at its place, or elsewhere
                        if (lastRead.empty()) break;
                        const std::size_t skipped = below(3) == 0 ? below(lastRead.size() / 512) * 512 : 0;
                        const std::uint64_t where = below(3) != 0 ? lastReadAt + skipped : at;
                        const std::size_t bytes =
                            std::min<std::size_t>(lastRead.size() - skipped, (DRIVE.imageBytes() - where) / 512 * 512);
                        const std::span<const std::uint8_t> back = lastRead.subspan(skipped, bytes);
                        image->writeBackData(where, back);
                        plain.writeData(where, back);
                        // Read at once, half the time, before a later call covers what it left.
                        if (below(2) == 0) {
                            std::vector<std::uint8_t> got(bytes), want(bytes);
                            image->readData(where, got);
                            plain.readData(where, want);
                            ASSERT_EQ(got, want) << what << ": read after a write-back at " << where;
                        }
                        break;
                    }
                    case 5:
                    case 6: {  // a format pass: each track's zeros, then its new format
                        for (unsigned n = 1 + static_cast<unsigned>(below(40)); n > 0; --n) {
                            const std::uint64_t formatted = below(3) == 0 ? track : nextFormat;
                            nextFormat = (formatted + 1) % DRIVE.tracks();
                            image->zeroData(formatted * TRACK, TRACK);
                            plain.zeroData(formatted * TRACK, TRACK);
                            const auto cylinder = static_cast<unsigned>(formatted / DRIVE.heads);
                            const auto head = static_cast<unsigned>(formatted % DRIVE.heads);
                            const auto format = pc::TrackFormat::interleaved(cylinder, head, 17, 1 + static_cast<unsigned>(below(4)));
                            image->setTrack(static_cast<std::uint32_t>(formatted), format);
                            plain.setTrack(static_cast<std::uint32_t>(formatted), format);
                        }
                        break;
                    }
                    case 7: image->sync(); break;
                    case 8:  // the program ends and starts again
                        image.reset();
                        image = drive.open();
                        ASSERT_TRUE(image) << what;
                        expectSame(*image, plain, what + ", reopened");
                        break;
                }
            }
            expectSame(*image, plain, "at the end");
            image.reset();
            image = drive.open();
            ASSERT_TRUE(image);
            expectSame(*image, plain, "reopened at the end");
        }
    }
}

}  // namespace
}  // namespace korvel
