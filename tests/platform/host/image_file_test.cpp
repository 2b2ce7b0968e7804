// Drive images on the host: data and format state survive a reopen and a kill, a killed run's
// snapshot temporary is removed, a cut-off log record is dropped, a full log left by a stopped fold is folded, a full file system is reported
// and never ends the process, a short or missing image is reported and never made or resized,
// a track written back from the memory it was read into is not written again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/host/image_file.h"
#include "platform/pc/disk_format_state.h"
#include "support/korvel_process.h"
#include "support/small_file_system.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using host::ImageFile;

constexpr pc::DiskGeometry SMALL{3, 2, 17};

std::unique_ptr<ImageFile> reopen(const std::string& path, pc::DiskGeometry geometry = SMALL) {
    auto opened = ImageFile::open(path, geometry);
    EXPECT_TRUE(opened) << opened.problem().text();
    return std::move(opened).value_or(nullptr);
}

// Runs `body` in a child process that ends as a kill would (no destructor, no flush): "exit N" or
// the signal that ended it.
std::string inChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeLog(const std::string& imagePath, const std::vector<pc::FormatLogRecord>& records) {
    std::ofstream log(ImageFile::logPath(imagePath), std::ios::binary | std::ios::trunc);
    for (const auto& record : records) log.write(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
}

pc::TrackFormat badTrack(unsigned cylinder, unsigned head) {
    std::array<pc::SectorId, 17> ids{};
    for (std::uint8_t s = 1; s <= 17; ++s) ids[s - 1] = {static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head), s, format_flag::BAD};
    return pc::TrackFormat::formatted(ids);
}

TEST(DiskImageFile, DataAndFormatStateSurviveAReopen) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        auto created = ImageFile::create(path, SMALL, 2);
        ASSERT_TRUE(created) << created.problem().text();
        auto image = std::move(*created);
        std::vector<std::uint8_t> sector(512, 0x6B);
        image->writeData(*pc::sectorOffset(SMALL, 2, 1, 17), sector);
        image->setTrack(3, badTrack(1, 1));
    }
    EXPECT_EQ(fs::file_size(path), SMALL.imageBytes());
    auto image = reopen(path);
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> sector(512);
    image->readData(*pc::sectorOffset(SMALL, 2, 1, 17), sector);
    EXPECT_EQ(sector[0], 0x6B);
    EXPECT_EQ(sector[511], 0x6B);
    EXPECT_EQ(image->track(3), badTrack(1, 1));
    EXPECT_EQ(image->track(0), pc::TrackFormat::interleaved(0, 0, 17, 2));
}

// A snapshot's temporary that a killed run of an earlier build left goes when its image is opened;
// other names stay.
TEST(DiskImageFile, OpeningRemovesTheSnapshotTemporaryAKilledRunLeft) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    ASSERT_TRUE(ImageFile::create(path, SMALL, 2));
    const std::vector<std::string> others = {directory.path() + "/other.img.format.tmp", path + ".format.tmp2",
                                             path + ".tmp"};
    for (const std::string& name : others) directory.write(fs::path(name).filename().string(), "x");
    directory.write("drive.img.format.tmp", "part of a snapshot");
    ASSERT_TRUE(reopen(path));
    EXPECT_FALSE(fs::exists(ImageFile::statePath(path) + ".tmp"));
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(name)) << name;
}

// On a large drive: formats that change nothing log nothing; a few formats stay in the log; a
// whole pass is folded into the snapshot as its run ends, or replayed from the log after a kill,
// and an image only looked at leaves such a log as it is. Every way gives every track back.
TEST(DiskImageFile, ALargeDriveComesBackWithAFewFormatsLoggedOrAWholePassFoldedOrLeftByAKill) {
    constexpr pc::DiskGeometry LARGE{1024, 16, 17};
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    const std::string log = ImageFile::logPath(path);
    const auto logRecords = [&] { return fs::exists(log) ? fs::file_size(log) / pc::FormatLogRecord::SIZE : 0; };
    std::vector<pc::TrackFormat> expected;
    {
        auto created = ImageFile::create(path, LARGE, 3);
        ASSERT_TRUE(created) << created.problem().text();
        for (std::uint32_t t = 0; t < LARGE.tracks(); ++t) expected.push_back((*created)->track(t));
    }
    // Each track formatted bad, or good at an interleave.
    const auto format = [&](ImageFile& image, const std::vector<std::uint32_t>& tracks, unsigned interleave) {
        for (const std::uint32_t t : tracks) {
            expected[t] = interleave == 0 ? badTrack(t / 16, t % 16) : pc::TrackFormat::interleaved(t / 16, t % 16, 17, interleave);
            image.setTrack(t, expected[t]);
        }
    };
    const auto reopenedAsExpected = [&] {
        auto image = reopen(path, LARGE);
        ASSERT_TRUE(image);
        for (std::uint32_t t = 0; t < LARGE.tracks(); ++t) ASSERT_EQ(image->track(t), expected[t]) << "track " << t;
    };
    std::vector<std::uint32_t> pass(LARGE.tracks());
    for (std::uint32_t t = 0; t < LARGE.tracks(); ++t) pass[t] = (t * 7) % LARGE.tracks();
    {
        SCOPED_TRACE("a pass at the formats the tracks have");
        format(*reopen(path, LARGE), pass, 3);
        EXPECT_FALSE(fs::exists(log));
        reopenedAsExpected();
    }
    {
        SCOPED_TRACE("a few formats");
        format(*reopen(path, LARGE), {0, 4097, LARGE.tracks() - 1}, 0);
        EXPECT_EQ(logRecords(), 3u);
        reopenedAsExpected();
    }
    const auto snapshot = readFile(ImageFile::statePath(path));
    {
        SCOPED_TRACE("a whole pass, its run killed");
        ASSERT_EQ(inChild([&] {
                      auto image = ImageFile::open(path, LARGE).value_or(nullptr);
                      if (!image) return 1;
                      format(*image, pass, 0);
                      ::_exit(0);  // as a kill ends it: the image is never closed
                  }),
                  "exit 0");
        // The records went out a batch of 1024 at a time (the three tracks already bad log
        // nothing); the kill lost the batch it cut short, leaving those tracks as they were.
        constexpr std::size_t BATCH = 1024;
        std::size_t logged = 0;
        for (const std::uint32_t t : pass) {
            if (expected[t] == badTrack(t / 16, t % 16)) continue;
            if (logged++ < (LARGE.tracks() - 3) / BATCH * BATCH) expected[t] = badTrack(t / 16, t % 16);
        }
        EXPECT_EQ(readFile(ImageFile::statePath(path)), snapshot);
        EXPECT_EQ(logRecords(), 3u + (LARGE.tracks() - 3) / BATCH * BATCH);
        const auto logBefore = readFile(log);
        reopenedAsExpected();
        EXPECT_EQ(readFile(log), logBefore);
        EXPECT_EQ(readFile(ImageFile::statePath(path)), snapshot);
    }
    {
        SCOPED_TRACE("a whole pass, its run ended");
        format(*reopen(path, LARGE), pass, 4);
        EXPECT_EQ(logRecords(), 0u);
        EXPECT_NE(readFile(ImageFile::statePath(path)), snapshot);
        reopenedAsExpected();
    }
}

TEST(DiskImageFile, AKilledRunLosesNoFormatAndACutOffRecordIsDropped) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        const auto created = ImageFile::create(path, SMALL, std::nullopt);
        ASSERT_TRUE(created) << created.problem().text();
    }

    // Formats two tracks and ends as a kill would.
    ASSERT_EQ(inChild([&] {
                  auto image = ImageFile::open(path, SMALL).value_or(nullptr);
                  if (!image) return 1;
                  image->setTrack(1, badTrack(0, 1));
                  image->setTrack(4, pc::TrackFormat::interleaved(2, 0, 17, 3));
                  return 0;
              }),
              "exit 0");

    // A third record cut short by the crash, where the next record goes.
    const auto cutOff = pc::FormatLogRecord::of(5, badTrack(2, 1));
    {
        std::fstream log(ImageFile::logPath(path), std::ios::binary | std::ios::in | std::ios::out);
        log.seekp(2 * pc::FormatLogRecord::SIZE);
        log.write(reinterpret_cast<const char*>(cutOff.bytes().data()), 50);
    }

    const auto snapshotBefore = readFile(ImageFile::statePath(path));
    {
        auto image = reopen(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->track(1), badTrack(0, 1));
        EXPECT_EQ(image->track(4), pc::TrackFormat::interleaved(2, 0, 17, 3));
        EXPECT_EQ(image->track(5), pc::TrackFormat{});
        // A format after the cut-off record is not hidden behind it.
        image->setTrack(0, badTrack(0, 0));
    }
    auto image = reopen(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->track(0), badTrack(0, 0));
    EXPECT_EQ(image->track(1), badTrack(0, 1));
    // A close leaves a few formats in the log, where the next open finds them: the snapshot is
    // rewritten only when the log is full or long.
    EXPECT_EQ(readFile(ImageFile::statePath(path)), snapshotBefore);
    std::vector<pc::TrackFormat> replayed(SMALL.tracks());
    EXPECT_EQ(pc::replayFormatLog(readFile(ImageFile::logPath(path)), replayed), 3u);
    EXPECT_EQ(replayed[0], badTrack(0, 0));
}

TEST(DiskImageFile, IntactRecordsBehindADamagedOneAreNeverReplayedAfterNewOnes) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        const auto created = ImageFile::create(path, SMALL, std::nullopt);
        ASSERT_TRUE(created) << created.problem().text();
    }
    // Track 1 formatted, a damaged record, then an older format of track 1 that is intact.
    auto damaged = pc::FormatLogRecord::of(4, badTrack(2, 0)).bytes();
    damaged[10] ^= 0xFF;
    writeLog(path, {pc::FormatLogRecord::of(1, badTrack(0, 1)), pc::FormatLogRecord::fromBytes(damaged),
                    pc::FormatLogRecord::of(1, pc::TrackFormat::interleaved(0, 1, 17, 9))});
    {
        auto image = reopen(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->track(1), badTrack(0, 1));
        image->setTrack(2, badTrack(1, 0));  // one record, where the damaged one was
    }
    auto image = reopen(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->track(1), badTrack(0, 1));
    EXPECT_EQ(image->track(2), badTrack(1, 0));
    EXPECT_EQ(image->track(4), pc::TrackFormat{});
}

TEST(DiskImageFile, AFullLogLeftByAStoppedFoldIsFoldedBeforeItTakesAnotherRecord) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        const auto created = ImageFile::create(path, SMALL, std::nullopt);
        ASSERT_TRUE(created) << created.problem().text();
    }
    // A run killed after it wrote the new snapshot and before it emptied the log: the log holds
    // all the records it has room for (4096 on a small drive).
    std::vector<pc::FormatLogRecord> full(4096, pc::FormatLogRecord::of(2, badTrack(1, 0)));
    writeLog(path, full);
    const auto later = pc::TrackFormat::interleaved(1, 1, 17, 4);
    ASSERT_EQ(inChild([&] {
                  auto image = ImageFile::open(path, SMALL).value_or(nullptr);
                  if (!image) return 1;
                  image->setTrack(3, later);
                  return 0;
              }),
              "exit 0");
    auto image = reopen(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->track(2), badTrack(1, 0));
    EXPECT_EQ(image->track(3), later);
}

TEST(DiskImageFile, AKillInAPassOfFormatsLeavesEachTrackAsItWasOrFormattedWithZeros) {
    // 1280 tracks, 11 MB, the pass held up for more than a second after 1100 tracks: the data is
    // synced once during the pass, and the records of the tracks it holds go out.
    constexpr pc::DiskGeometry DRIVE{320, 4, 17};
    constexpr std::uint32_t HELD_AFTER = 1100;
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        auto created = ImageFile::create(path, DRIVE, 3);
        ASSERT_TRUE(created) << created.problem().text();
        auto image = std::move(*created);
        const std::vector<std::uint8_t> data(DRIVE.imageBytes(), 0xE5);
        image->writeData(0, data);
    }
    const auto formatted = [](std::uint32_t index) { return badTrack(index / 4, index % 4); };
    const auto formatEveryTrack = [&](ImageFile& image, bool heldUp) {
        for (std::uint32_t index = 0; index < DRIVE.tracks(); ++index) {
            if (heldUp && index == HELD_AFTER) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
            image.zeroData(std::uint64_t{index} * pc::TRACK_BYTES, pc::TRACK_BYTES);
            image.setTrack(index, formatted(index));
        }
    };
    // Every track formatted, each one's zeros then its state, and the process ends as a kill would.
    ASSERT_EQ(inChild([&] {
                  auto image = ImageFile::open(path, DRIVE).value_or(nullptr);
                  if (!image) return 1;
                  formatEveryTrack(*image, true);
                  _exit(0);
              }),
              "exit 0");
    auto image = reopen(path, DRIVE);
    ASSERT_TRUE(image);
    unsigned kept = 0;
    std::vector<std::uint8_t> track(pc::TRACK_BYTES);
    for (std::uint32_t index = 0; index < DRIVE.tracks(); ++index) {
        const bool isNew = image->track(index) == formatted(index);
        EXPECT_TRUE(isNew || image->track(index) == pc::TrackFormat::interleaved(index / 4, index % 4, 17, 3)) << index;
        if (!isNew) continue;
        ++kept;
        image->readData(std::uint64_t{index} * pc::TRACK_BYTES, track);
        EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; })) << index;
    }
    EXPECT_GE(kept, HELD_AFTER) << "the records the sync made good went out during the pass";
    EXPECT_LT(kept, DRIVE.tracks()) << "the records since were lost with the kill";
    image.reset();
    // The same pass with a sync before the kill keeps every track.
    ASSERT_EQ(inChild([&] {
                  auto again = ImageFile::open(path, DRIVE).value_or(nullptr);
                  if (!again) return 1;
                  formatEveryTrack(*again, false);
                  again->sync();
                  _exit(0);
              }),
              "exit 0");
    image = reopen(path, DRIVE);
    ASSERT_TRUE(image);
    for (std::uint32_t index = 0; index < DRIVE.tracks(); ++index) EXPECT_EQ(image->track(index), formatted(index)) << index;
}

TEST(DiskImageFile, AFullFileSystemIsAnErrorNeverASignal) {
    SmallFileSystem small(1 << 20);
    if (!small.mounted()) GTEST_SKIP() << small.skipReason();
    const std::string path = small.path() + "/drive.img";
    {
        const auto created = ImageFile::create(path, SMALL, 2);
        ASSERT_TRUE(created) << created.problem().text();
    }
    // Records up to the end of a page (128 of them fill three), then the sparse room a log had
    // before: holes that a full tmpfs cannot back, where the replay reads and the next record goes.
    writeLog(path, std::vector(128, pc::FormatLogRecord::of(1, badTrack(0, 1))));
    std::filesystem::resize_file(ImageFile::logPath(path), 4096 * pc::FormatLogRecord::SIZE);
    small.fill();
    const auto snapshot = fs::file_size(ImageFile::statePath(path));
    {
        SCOPED_TRACE("opening reads the log's records and its holes");
        EXPECT_EQ(inChild([&] {
                      auto image = ImageFile::open(path, SMALL).value_or(nullptr);
                      return image && image->track(1) == badTrack(0, 1) ? 0 : 1;
                  }),
                  "exit 0");
    }
    {
        SCOPED_TRACE("a format with no room for its log record, the log missing or there");
        for (const bool logThere : {true, false}) {
            if (!logThere) {
                fs::remove(ImageFile::logPath(path));
                small.fill();
            }
            EXPECT_EQ(inChild([&] {
                          auto image = ImageFile::open(path, SMALL).value_or(nullptr);
                          if (!image) return 1;
                          try {
                              image->setTrack(4, badTrack(2, 0));
                              image->sync();
                          } catch (const pc::DiskImageError& e) {
                              return std::string(e.what()).find(std::strerror(ENOSPC)) != std::string::npos ? 0 : 2;
                          }
                          return 3;
                      }),
                      "exit 0")
                << (logThere ? "log there" : "log missing");
        }
    }
    small.release();
    EXPECT_EQ(fs::file_size(ImageFile::statePath(path)), snapshot);
    auto image = reopen(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->track(4), pc::TrackFormat::interleaved(2, 0, 17, 2));
}

TEST(DiskImageFile, ProblemsAreReportedAndNothingIsMadeOrResized) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    {
        SCOPED_TRACE("a missing image is not created by opening it");
        const auto refused = ImageFile::open(path, SMALL);
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, path);
        EXPECT_FALSE(fs::exists(path));
    }
    {
        const auto created = ImageFile::create(path, SMALL, 1);
        ASSERT_TRUE(created) << created.problem().text();
    }
    {
        SCOPED_TRACE("an existing image is not created again");
        const auto refused = ImageFile::create(path, SMALL, 1);
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_NE(problem.problem.find("cannot create"), std::string::npos) << problem.text();
    }
    {
        SCOPED_TRACE("an image shorter than its geometry");
        const pc::DiskGeometry larger{4, 2, 17};
        const auto refused = ImageFile::open(path, larger);
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, path);
        EXPECT_NE(problem.problem.find("shorter"), std::string::npos) << problem.text();
        EXPECT_EQ(fs::file_size(path), SMALL.imageBytes());
    }
    {
        SCOPED_TRACE("a second program on the same image");
        auto first = reopen(path);
        const auto refused = ImageFile::open(path, SMALL);
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_NE(problem.problem.find("in use"), std::string::npos) << problem.text();
    }
    {
        SCOPED_TRACE("a damaged format state");
        std::fstream state(ImageFile::statePath(path), std::ios::binary | std::ios::in | std::ios::out);
        state.seekp(pc::FormatStateHeader::SIZE + 10);
        state.put('\x7F');
        state.close();
        const auto refused = ImageFile::open(path, SMALL);
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, ImageFile::statePath(path));
        EXPECT_NE(problem.problem.find("damaged"), std::string::npos) << problem.text();
    }
}

TEST(DiskImageFile, AFormatOfANewImageKeepsItSparseAndReadsZerosAndWritingZerosBackWritesNothing) {
    TemporaryDirectory directory;
    const std::string path = directory.path() + "/drive.img";
    auto created = ImageFile::create(path, SMALL, std::nullopt);
    ASSERT_TRUE(created) << created.problem().text();
    auto image = std::move(*created);
    std::vector<std::uint8_t> track(pc::TRACK_BYTES, 0x33);
    image->writeData(2 * pc::TRACK_BYTES, track);  // track 2 holds data, the others are holes
    image->zeroData(0, pc::TRACK_BYTES);
    image->zeroData(2 * pc::TRACK_BYTES, pc::TRACK_BYTES);
    image->readData(2 * pc::TRACK_BYTES, track);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; }));
    image->readData(0, track);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; }));
    // A test pass writing back the zeros it read: track 0 is written as it is (nothing to write),
    // then data over the zeros of track 4 and zeros again over that data.
    image->writeData(0, track);
    const std::vector<std::uint8_t> data(pc::TRACK_BYTES, 0x5A);
    image->zeroData(4 * pc::TRACK_BYTES, pc::TRACK_BYTES);
    image->writeData(4 * pc::TRACK_BYTES, data);
    image->readData(4 * pc::TRACK_BYTES, track);
    EXPECT_EQ(track, data);
    image->writeData(4 * pc::TRACK_BYTES, std::vector<std::uint8_t>(pc::TRACK_BYTES, 0));
    image->readData(4 * pc::TRACK_BYTES, track);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; }));
    image->readData(0, track);
    EXPECT_TRUE(std::all_of(track.begin(), track.end(), [](std::uint8_t b) { return b == 0; }));
    // Only the pages the data of tracks 2 and 4 touched hold blocks: zeroing the hole of track 0
    // and writing its zeros back wrote nothing.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_LE(status.st_blocks * 512, 6 * 4096);
}

// Bytes this process has handed to write calls so far.
std::uint64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value) {
        if (field == "wchar:") return value;
    }
    return 0;
}

TEST(DiskImageFile, ATrackWrittenBackFromTheMemoryItWasReadIntoIsNotWrittenAndEveryOtherWriteIs) {
    constexpr std::uint64_t TRACK = pc::TRACK_BYTES;
    const std::vector<std::uint8_t> data(TRACK, 0x33);
    using Bytes = std::vector<std::uint8_t>;
    using Span = std::span<const std::uint8_t>;
    struct Case {
        const char* name;
        // After track 1 (holding `data`) is read into `read`: the steps between, and the bytes
        // finally written (back, or by a plain write) at `at`.
        std::function<Span(ImageFile&, Bytes& read, Bytes& copy)> then;
        std::uint64_t at;
        bool back;    // through writeBackData
        bool writes;  // whether that last write reaches the file
    };
    const auto whole = [](ImageFile&, Bytes& read, Bytes&) { return Span(read); };
    const std::vector<Case> cases = {
        {"the same memory back", whole, TRACK, true, false},
        {"a part of it back where it was", [](ImageFile&, Bytes& read, Bytes&) { return Span(read).subspan(512); },
         TRACK + 512, true, false},
        {"read in two parts following on, back whole",
         [](ImageFile& image, Bytes& read, Bytes&) {
             image.readData(TRACK, std::span(read).first(1024));
             image.readData(TRACK + 1024, std::span(read).subspan(1024));
             return Span(read);
         },
         TRACK, true, false},
        {"the same bytes back from other memory",
         [](ImageFile&, Bytes& read, Bytes& copy) {
             copy = read;
             return Span(copy);
         },
         TRACK, true, true},
        {"the same memory back to another track", whole, 2 * TRACK, true, true},
        {"the same bytes in a plain write", whole, TRACK, false, true},
        {"after a format of the track",
         [](ImageFile& image, Bytes& read, Bytes&) {
             image.zeroData(TRACK, TRACK);
             return Span(read);
         },
         TRACK, true, true},
        {"after other bytes were written there",
         [](ImageFile& image, Bytes& read, Bytes&) {
             image.writeData(TRACK, Bytes(TRACK, 0x77));
             return Span(read);
         },
         TRACK, true, true},
        {"after another track was read into the same memory",
         [](ImageFile& image, Bytes& read, Bytes&) {
             image.readData(2 * TRACK, read);
             return Span(read);
         },
         TRACK, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const std::string path = directory.path() + "/drive.img";
        auto created = ImageFile::create(path, SMALL, std::nullopt);
        ASSERT_TRUE(created) << created.problem().text();
        auto image = std::move(*created);
        image->writeData(TRACK, data);
        Bytes read(TRACK);
        Bytes copy;
        image->readData(TRACK, read);
        const Span written = c.then(*image, read, copy);
        image->sync();  // the format's zeros
        Bytes expected = readFile(path);
        expected.resize(TRACK * 3);
        std::copy(written.begin(), written.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.at));
        const std::uint64_t before = bytesWritten();
        if (c.back) {
            image->writeBackData(c.at, written);
        } else {
            image->writeData(c.at, written);
        }
        EXPECT_EQ(bytesWritten() - before, c.writes ? written.size() : 0);
        image.reset();
        Bytes file = readFile(path);
        file.resize(TRACK * 3);
        EXPECT_EQ(file, expected);
    }
}

}  // namespace
}  // namespace korvel
