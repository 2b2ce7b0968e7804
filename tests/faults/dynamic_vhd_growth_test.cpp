// Crashes of a process that grows a dynamic VHD through its driver. No run of the program does
// (a format writes zeros, a test writes back what it read), so a writer of its own does: traced
// by strace from before it opens the file, it writes rounds of tracks, each round over blocks
// allocated already and blocks that its first write allocates, then syncs and notes the round in
// a file of its own. Every crash state built from the trace (write_journal.h), at each sync point
// and the end, must open in korvel's driver and read without an error and the same to qemu-img
// and libvhdi, and each sector must hold what it held when the last round the note names was
// synced, or what a later round wrote. And the same of the disk at power cuts after its steps:
// the writer on an ext4 on a loop device, its backing file copied while the writer waits, after
// a random part of the VHD's pages has gone to the disk.
// By default a few replays a sync point and six cuts; KORVEL_FAULT_FULL=1 runs 1,000 replays and
// a cut after each step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults/fault_trials.h"
#include "faults/write_journal.h"
#include "platform/host/image_drivers.h"
#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"
#include "support/small_file_system.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string STRACE = "/usr/bin/strace";
constexpr std::size_t SECTOR = 512;
constexpr std::size_t TRACK = 17 * SECTOR;
constexpr std::size_t BLOCK = std::size_t{2} << 20;  // qemu-img's
constexpr std::size_t DRIVE = 306 * 4 * TRACK;        // six blocks, the last one part used

// A round of the writer: the tracks it writes, each filled with the round's byte.
struct Round {
    std::vector<std::size_t> tracks;
    char fill;
};

// Blocks 0, 2 and 4 hold data before; 1, 3 and 5 are not allocated. The first round allocates
// block 1 and writes over block 0, the second allocates 3 and 5 and writes over 2 and 1, the third
// only writes over blocks it allocated.
std::vector<Round> rounds() {
    const auto in = [](std::size_t block, std::size_t track) { return block * BLOCK / TRACK + 1 + track; };
    return {
        {{in(1, 0), in(1, 5), in(0, 3), in(1, 40)}, 'a'},
        {{in(3, 2), in(2, 0), in(5, 1), in(1, 5), in(3, 3)}, 'b'},
        {{in(1, 0), in(3, 2), in(5, 1), in(5, 2)}, 'c'},
    };
}

std::string dataBefore() {
    std::string data(DRIVE, '\0');
    for (std::size_t block = 0; block * BLOCK < DRIVE; block += 2) {
        for (std::size_t at = block * BLOCK; at < std::min(DRIVE, (block + 1) * BLOCK); ++at) data[at] = static_cast<char>(at / SECTOR % 251 + 1);
    }
    return data;
}

// The drive's data after each round (the first before any).
std::vector<std::string> dataAfterEachRound() {
    std::vector<std::string> states{dataBefore()};
    for (const Round& round : rounds()) {
        std::string next = states.back();
        for (const std::size_t track : round.tracks) std::fill_n(next.begin() + static_cast<std::ptrdiff_t>(track * TRACK), TRACK, round.fill);
        states.push_back(std::move(next));
    }
    return states;
}

// The writer's steps: each write, each sync and each note of a round.
std::size_t writerSteps() {
    std::size_t steps = 0;
    for (const Round& round : rounds()) steps += round.tracks.size() + 2;
    return steps;
}

// The writer, in a child: waits for a go, then writes the rounds and notes each. Paced, it also
// waits for a go before each step and says on `done` when one is done.
[[noreturn]] void write(const std::string& vhd, const std::string& note, int go, int done = -1) {
    char granted = 0;
    const auto step = [&] {
        if (done >= 0 && (::write(done, "+", 1) != 1 || ::read(go, &granted, 1) != 1)) ::_exit(6);
    };
    if (::read(go, &granted, 1) != 1) ::_exit(3);
    auto opened = host::OpenImage::open(vhd, host::ImageAccess::READ_WRITE);
    if (!opened) ::_exit(4);
    try {
        unsigned number = 0;
        for (const Round& round : rounds()) {
            const std::vector<std::uint8_t> data(TRACK, static_cast<std::uint8_t>(round.fill));
            for (const std::size_t track : round.tracks) {
                opened->driver().write(track * TRACK, data);
                step();
            }
            opened->driver().sync();
            step();
            const char said = static_cast<char>('0' + ++number);
            std::ofstream(note, std::ios::binary) << said;
            step();
        }
    } catch (const std::exception&) {
        ::_exit(5);
    }
    ::_exit(0);
}

// Whether a process is traced.
bool traced(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("TracerPid:")) return std::stoi(line.substr(10)) != 0;
    }
    return false;
}

// Empty when each sector holds what it held after round `synced` or what a later round wrote.
std::string sectorsSinceRound(const std::string& data, const std::vector<std::string>& states, unsigned synced) {
    if (data.size() != DRIVE) return "the drive reads " + std::to_string(data.size()) + " bytes";
    for (std::size_t at = 0; at < DRIVE; at += SECTOR) {
        bool found = false;
        for (std::size_t k = synced; k < states.size() && !found; ++k) found = data.compare(at, SECTOR, states[k], at, SECTOR) == 0;
        if (!found) {
            return "sector " + std::to_string(at / SECTOR) + " of block " + std::to_string(at / BLOCK) + " holds neither its data of round " +
                   std::to_string(synced) + " nor a later round's";
        }
    }
    return {};
}

// Empty when the files of the writer's directory keep the promise: the VHD opens in korvel's driver
// and reads without an error and the same to qemu-img and libvhdi, each sector as after the round
// its note names or a later one. Else what they break.
std::string judgeGrowth(const FileTree& files, const std::vector<std::string>& states, const std::string& scratch,
                        std::string& libvhdiMissing) {
    const auto noted = files.find("round");
    const unsigned synced = noted == files.end() || noted->second.empty() ? 0 : static_cast<unsigned>(noted->second[0] - '0');
    const std::string at = "round " + std::to_string(synced) + " noted: ";
    const auto image = files.find("disk.vhd");
    if (image == files.end()) return at + "the VHD is gone";
    const std::string state = scratch + "/state.vhd";
    std::ofstream(state, std::ios::binary | std::ios::trunc) << image->second;
    auto opened = host::OpenImage::open(state, host::ImageAccess::READ_ONLY);
    if (!opened) return at + "korvel's driver cannot open it: " + opened.problem().text();
    std::string data(DRIVE, '\0');
    opened->driver().read(0, std::span(reinterpret_cast<std::uint8_t*>(data.data()), data.size()));
    if (const std::string broken = sectorsSinceRound(data, states, synced); !broken.empty()) return at + broken;
    const auto qemuImg = readWithQemuImg(state, scratch);
    if (!qemuImg || !qemuImg->problem.empty()) return at + "qemu-img cannot read it: " + (qemuImg ? qemuImg->problem : std::string("not installed"));
    if (qemuImg->data != data) return at + "qemu-img reads other data than korvel";
    if (const auto libvhdi = readWithLibvhdi(state, scratch, libvhdiMissing)) {
        if (!libvhdi->problem.empty()) return at + "libvhdi cannot read it: " + libvhdi->problem;
        if (libvhdi->data != data) return at + "libvhdi reads other data than korvel";
    }
    return {};
}

// The VHD the writer starts from, made by qemu-img in `work`.
std::string makeVhd(const std::string& work, const std::string& scratch) {
    fs::create_directories(work);
    const std::string raw = scratch + "/before.raw";
    std::ofstream(raw, std::ios::binary) << dataBefore();
    const ProcessResult made = runProcess(
        {hostProgram("qemu-img"), "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=dynamic,force_size=on", raw, work + "/disk.vhd"}, work);
    return made.exitStatus == 0 ? std::string() : "qemu-img convert: " + made.standardError;
}

TEST(DynamicVhdGrowth, EveryCrashStateReadsTheSameToEveryReaderAndKeepsWhatWasSynced) {
    if (::access(STRACE.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to record the writes";
    if (hostProgram("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHD";
    TemporaryDirectory scratch;
    const std::string work = scratch.path() + "/work";
    const std::string vhd = work + "/disk.vhd";
    const std::string note = work + "/round";
    ASSERT_EQ(makeVhd(work, scratch.path()), "");
    const FileTree before = readTree(work);

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(go[1]);
        write(vhd, note, go[0]);
    }
    ::close(go[0]);
    const std::string trace = scratch.path() + "/trace.txt";
    const pid_t tracer = startProcess({STRACE, "-qq", "-y", "-o", trace, "-e", std::string("trace=") + TRACED_CALLS, "-e", "write=all",
                                       "-p", std::to_string(writer)},
                                      work);
    for (int waited = 0; waited < 1000 && !traced(writer); ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(traced(writer)) << "strace did not attach to the writer";
    ASSERT_EQ(::write(go[1], "+", 1), 1);
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with status " << status;
    ::waitpid(tracer, nullptr, 0);
    const std::vector<std::string> states = dataAfterEachRound();
    {
        auto opened = host::OpenImage::open(vhd, host::ImageAccess::READ_ONLY);
        ASSERT_TRUE(opened) << opened.problem().text();
        std::string data(DRIVE, '\0');
        opened->driver().read(0, std::span(reinterpret_cast<std::uint8_t*>(data.data()), data.size()));
        ASSERT_TRUE(data == states.back()) << "the writer's run left other data";
    }

    auto read = WriteJournal::read(trace, work, work, before);
    ASSERT_TRUE(std::holds_alternative<WriteJournal>(read)) << std::get<std::string>(read);
    const WriteJournal& journal = std::get<WriteJournal>(read);
    const std::vector<std::size_t> points = journal.syncPoints();
    const unsigned replays = faultTrials(static_cast<unsigned>(4 * points.size()), 1000);
    std::mt19937_64 random(std::random_device{}());
    std::string libvhdiMissing;
    unsigned failures = 0;
    for (unsigned k = 0; k < replays; ++k) {
        const std::size_t cut = points[k % points.size()];
        const std::string broken = judgeGrowth(journal.crashState(before, cut, random), states, scratch.path(), libvhdiMissing);
        if (!broken.empty() && ++failures <= 5) ADD_FAILURE() << "a crash before step " << cut << " of " << journal.steps() << ", " << broken;
    }
    if (!libvhdiMissing.empty()) std::printf("not tried: %s\n", libvhdiMissing.c_str());
    std::printf("dynamic VHD growth: %u replays over %zu sync points (%zu steps), %u failures\n", replays, points.size(),
                journal.steps(), failures);
    EXPECT_EQ(failures, 0u);
}

TEST(DynamicVhdGrowth, ThePowerCutDiskAfterEachStepReadsTheSameToEveryReaderAndKeepsWhatWasSynced) {
    if (hostProgram("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHD";
    SmallFileSystem disk(40 << 20, FileSystemKind::EXT4);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    TemporaryDirectory scratch;
    const std::string original = scratch.path() + "/original";
    ASSERT_EQ(makeVhd(original, scratch.path()), "");
    const std::string work = disk.path() + "/work";
    const std::vector<std::string> states = dataAfterEachRound();
    // Cuts after a spread of the writer's steps (after each one in the full mode), the first
    // before any.
    const std::size_t steps = writerSteps();
    const unsigned cuts = faultTrials(6, static_cast<unsigned>(steps + 1));
    std::mt19937 random(std::random_device{}());
    std::string libvhdiMissing;
    unsigned failures = 0;
    for (unsigned k = 0; k < cuts; ++k) {
        const std::size_t after = cuts < 2 ? 0 : k * steps / (cuts - 1);
        copyTree(original, work);
        ::sync();
        int go[2];
        int done[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            ::close(go[1]);
            ::close(done[0]);
            write(work + "/disk.vhd", work + "/round", go[0], done[1]);
        }
        ::close(go[0]);
        ::close(done[1]);
        char said = 0;
        bool going = ::write(go[1], "+", 1) == 1;
        for (std::size_t step = 0; going && step < after; ++step) going = ::read(done[0], &said, 1) == 1 && ::write(go[1], "+", 1) == 1;
        if (going && after > 0) going = ::read(done[0], &said, 1) == 1;
        // The writer waits for its next go (or has ended) while the disk is taken.
        disk.writeBackSome(work, random);
        std::string problem;
        const auto now = disk.filesAtPowerCut(work, scratch.path(), problem);
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ::close(go[1]);
        ::close(done[0]);
        ASSERT_TRUE(now) << problem;
        if (const std::string broken = judgeGrowth(*now, states, scratch.path(), libvhdiMissing); !broken.empty()) {
            ++failures;
            ADD_FAILURE() << "a cut after step " << after << " of " << steps << ", " << broken;
        }
    }
    if (!libvhdiMissing.empty()) std::printf("not tried: %s\n", libvhdiMissing.c_str());
    std::printf("dynamic VHD growth: %u power cuts over %zu steps, %u failures\n", cuts, steps, failures);
}

}  // namespace
}  // namespace korvel

