// A signal that asks the process to stop, in the middle of a pass of formats, keeps every track
// formatted before it: the zeros the image held back are written and synced, then the records.
// Tested in a child process that formats tracks in order and counts, in shared memory, those
// whose format has returned; a signal at a random moment (inside an image call, between calls, or
// once the child waits with its work still owed) ends it. Afterwards the tracks formatted are
// exactly a prefix of the drive, at least the ones counted and at most one more, each reading
// zeros, and the rest are as they were. On the machine's own raw image and on a dynamic VHD
// attached in place, whose zeros go through its driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/image_file.h"
#include "platform/host/stop_signals.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using host::ImageFile;

// 1280 tracks, 11 MB of data that is not zeros.
constexpr pc::DiskGeometry DRIVE{320, 4, 17};
constexpr std::uint8_t OLD_BYTE = 0xE5;

pc::TrackFormat newFormat(std::uint32_t index) {
    return pc::TrackFormat::interleaved(index / DRIVE.heads, index % DRIVE.heads, 17, 5);
}
pc::TrackFormat oldFormat(std::uint32_t index) {
    return pc::TrackFormat::interleaved(index / DRIVE.heads, index % DRIVE.heads, 17, 3);
}

class ImageFileStopSignal : public ::testing::TestWithParam<bool> {};  // whether on a dynamic VHD

TEST_P(ImageFileStopSignal, KeepsEveryTrackFormattedBeforeIt) {
    const bool dynamicVhd = GetParam();
    TemporaryDirectory directory;
    const std::string path = directory.path() + (dynamicVhd ? "/drive.vhd" : "/drive.img");
    const std::string stateBase = dynamicVhd ? directory.path() + "/drive-attached" : path;
    const std::string saved = directory.path() + "/saved";
    if (dynamicVhd) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        {
            const auto driver = host::DynamicVhdDriver::create(host::DriverFile(fd, path), DRIVE, 0, {});
            driver->write(0, std::vector<std::uint8_t>(DRIVE.imageBytes(), OLD_BYTE));
            driver->sync();
        }
        ::close(fd);
        auto attached = ImageFile::attach(path, stateBase, DRIVE, 3);
        ASSERT_TRUE(attached) << attached.problem().text();
    } else {
        auto created = ImageFile::create(path, DRIVE, 3);
        ASSERT_TRUE(created) << created.problem().text();
        (*created)->writeData(0, std::vector<std::uint8_t>(DRIVE.imageBytes(), OLD_BYTE));
    }
    const auto open = [&] { return dynamicVhd ? ImageFile::openAttached(path, stateBase, DRIVE) : ImageFile::open(path, DRIVE); };
    fs::create_directory(saved);
    fs::copy_file(path, saved + "/image");
    fs::copy_file(ImageFile::statePath(stateBase), saved + "/state");
    const auto restore = [&] {
        fs::copy_file(saved + "/image", path, fs::copy_options::overwrite_existing);
        fs::copy_file(saved + "/state", ImageFile::statePath(stateBase), fs::copy_options::overwrite_existing);
        fs::remove(ImageFile::logPath(stateBase));
    };
    auto* formatted = static_cast<std::atomic<std::uint32_t>*>(
        ::mmap(nullptr, sizeof(std::atomic<std::uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(formatted, MAP_FAILED);
    // The child: every track formatted in order, then a wait for the signal.
    const auto start = [&] {
        formatted->store(0);
        const pid_t child = ::fork();
        if (child != 0) return child;
        auto image = open().value_or(nullptr);
        if (!image) ::_exit(1);
        const host::StopSignalGuard stops;
        for (std::uint32_t index = 0; index < DRIVE.tracks(); ++index) {
            image->zeroData(std::uint64_t{index} * pc::TRACK_BYTES, pc::TRACK_BYTES);
            image->setTrack(index, newFormat(index));
            formatted->store(index + 1);
        }
        for (;;) ::pause();
    };
    // The time of a whole pass, for the moments of the signals.
    restore();
    const auto began = std::chrono::steady_clock::now();
    const pid_t timed = start();
    while (formatted->load() < DRIVE.tracks()) std::this_thread::sleep_for(std::chrono::microseconds(20));
    const auto pass = std::chrono::steady_clock::now() - began;
    ::kill(timed, SIGKILL);
    ::waitpid(timed, nullptr, 0);

    std::mt19937_64 random(std::random_device{}());
    std::vector<std::uint8_t> track(pc::TRACK_BYTES);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (int trial = 0; trial < 8; ++trial) {
            SCOPED_TRACE(std::string(strsignal(signal)) + ", trial " + std::to_string(trial));
            restore();
            const pid_t child = start();
            std::this_thread::sleep_for(
                std::uniform_int_distribution<std::chrono::steady_clock::rep>(0, pass.count() * 5 / 4)(random) *
                std::chrono::steady_clock::duration(1));
            ::kill(child, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            const std::uint32_t counted = formatted->load();
            auto image = open();
            ASSERT_TRUE(image) << image.problem().text();
            std::uint32_t kept = 0;
            while (kept < DRIVE.tracks() && (*image)->track(kept) == newFormat(kept)) ++kept;
            EXPECT_GE(kept, counted);
            EXPECT_LE(kept, counted + 1);
            for (std::uint32_t index = 0; index < DRIVE.tracks(); ++index) {
                (*image)->readData(std::uint64_t{index} * pc::TRACK_BYTES, track);
                if (index < kept) {
                    ASSERT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; }))
                        << "track " << index << " formatted but not zeroed";
                    continue;
                }
                ASSERT_EQ((*image)->track(index), oldFormat(index)) << "track " << index;
                // The track being formatted as the signal came may have its zeros without its record.
                if (index > kept) {
                    ASSERT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == OLD_BYTE; }))
                        << "track " << index << " changed";
                }
            }
        }
    }
    ::munmap(formatted, sizeof(std::atomic<std::uint32_t>));
}

INSTANTIATE_TEST_SUITE_P(, ImageFileStopSignal, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dynamic_vhd" : "raw_image"; });

}  // namespace
}  // namespace korvel
