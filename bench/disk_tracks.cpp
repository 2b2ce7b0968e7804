// Whole-track reads, writes, verifies and formats per second through the fixed-disk service on a
// 1024 x 16 drive, for the memory and the file backend, next to copying 8704 bytes and a plain
// pread/pwrite of a track of the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/image_file.h"
#include "platform/pc/fixed_disk_bios.h"
#include "platform/pc/memory_disk_image.h"
#include "platform/pc/memory_map.h"

namespace {

using namespace korvel;

// Times one whole-track disk operation per iteration and reports the rate as tracks and bytes per
// second. A Rig owns an image and the disk service built over it, and hands out successive track
// addresses. The run template drives the operation chosen at compile time through that service,
// while memoryBackend and fileBackend differ only in the image they supply. copyTrack and
// plainFile bypass the service to give reference rates. Rigs are function-local statics, so setup
// happens outside the timed loops and a track position carries over between calls.
constexpr pc::DiskGeometry LARGEST{1024, 16, 17};

// A scratch directory for the file backend, removed at the end.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and the path can be
        // taken only after it has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path = pattern;
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path); }
};

// The controller over one drive image, with vector 41h on a table of the drive's own geometry.
struct Rig {
    pc::MemoryMap memory;
    pc::ManualClock clock;
    std::array<std::uint8_t, 16> table = pc::driveTypeTableBytes({1024, 16, 0xFFFF, 1024, 0x08, 17});
    // The Rig owns the image and the service gets a bare pointer to it. Members are destroyed in
    // reverse order of declaration, so keep bios below image, clock and memory.
    std::unique_ptr<pc::DiskImage> image;
    std::unique_ptr<pc::FixedDiskBios> bios;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(pc::TRACK_BYTES, 0x5A);
    std::array<std::uint8_t, 34> formatTable{};
    unsigned track = 0;

    explicit Rig(std::unique_ptr<pc::DiskImage> drive) : image(std::move(drive)) {
        memory.setVector(DRIVE_0_TABLE_VECTOR, memory.mapProgramData(table));
        auto drives = pc::fixedDiskDrives({{image.get(), {}, true, {}}});
        if (!drives) throw std::runtime_error(drives.problem().text());
        bios = std::make_unique<pc::FixedDiskBios>(memory, clock, std::move(*drives), 1);
        bios->initialiseDrive(0x80);
        const auto order = interleaveOrder(17, 3);
        // The table holds two bytes per sector: the even ones stay zero and the odd ones take the
        // interleaved order. The last pass, i = 16, fills index 33, the end of the 34 bytes.
        for (unsigned i = 0; i < 17; ++i) formatTable[2 * i + 1] = order[i];
    }
    // The tracks in the order a run takes them, head fastest.
    DiskAddress next() {
        // Track 17 gives cylinder 1, head 1. After track 16383, which is cylinder 1023, head 15,
        // the position wraps to 0.
        const unsigned cylinder = track / LARGEST.heads;
        const unsigned head = track % LARGEST.heads;
        track = (track + 1) % LARGEST.tracks();
        return DiskAddress::of(static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head));
    }
};

std::unique_ptr<pc::DiskImage> memoryImage() {
    auto image = std::make_unique<pc::MemoryDiskImage>(LARGEST);
    pc::formatAtFactory(*image, 3);
    return image;
}

ScratchDirectory& scratch() {
    // Built on first use, so a run without file benchmarks makes no directory. fileImage() calls
    // this before the Rig holding its image is complete, so at exit that Rig is destroyed before
    // the directory is removed.
    static ScratchDirectory directory;
    return directory;
}

std::unique_ptr<pc::DiskImage> fileImage() {
    const std::string path = scratch().path + "/drive.img";
    // Each Rig with a file image uses this same path, so the previous image, state and log go
    // first. Removing a file that doesn't exist is no error, which covers the first call.
    std::filesystem::remove(path);
    std::filesystem::remove(host::ImageFile::statePath(path));
    std::filesystem::remove(host::ImageFile::logPath(path));
    auto created = host::ImageFile::create(path, LARGEST, 3);
    if (!created) throw std::runtime_error(created.problem().text());
    auto image = std::move(*created);
    // Written once, so that the runs meet a real image, not a sparse one.
    std::vector<std::uint8_t> track(pc::TRACK_BYTES, 0xE5);
    for (std::uint64_t offset = 0; offset < LARGEST.imageBytes(); offset += pc::TRACK_BYTES) image->writeData(offset, track);
    return image;
}

enum class Operation { READ, WRITE, VERIFY, FORMAT };

template <Operation operation>
void run(benchmark::State& state, Rig& rig) {
    for (auto _ : state) {
        const DiskAddress at = rig.next();
        std::uint8_t status = 0;
        // Only the branch matching the template argument is compiled in, so the timed loop carries
        // no test of the operation.
        if constexpr (operation == Operation::READ) status = rig.bios->readSectors(0x80, at, 17, rig.buffer);
        if constexpr (operation == Operation::WRITE) status = rig.bios->writeSectors(0x80, at, 17, rig.buffer);
        if constexpr (operation == Operation::VERIFY) status = rig.bios->verifySectors(0x80, at, 17);
        if constexpr (operation == Operation::FORMAT) status = rig.bios->formatTrack(0x80, at, 3, rig.formatTable);
        if (status != 0) state.SkipWithError("a track call failed");
        benchmark::DoNotOptimize(rig.buffer.data());
    }
    // One iteration is one track, so the count divided by time is the rate. The library divides by
    // CPU time unless a registration asks otherwise, and none here does.
    state.counters["tracks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pc::TRACK_BYTES));
}

template <Operation operation>
void memoryBackend(benchmark::State& state) {
    // Each operation instantiates its own function and so its own Rig, which lives until exit. The
    // library may call the function several times while choosing an iteration count, and the
    // static keeps the factory format from being repeated.
    static Rig rig(memoryImage());
    run<operation>(state, rig);
}

template <Operation operation>
void fileBackend(benchmark::State& state) {
    static Rig rig(fileImage());
    run<operation>(state, rig);
}

void copyTrack(benchmark::State& state) {
    std::vector<std::uint8_t> from(pc::TRACK_BYTES, 1), to(pc::TRACK_BYTES);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler assume the copied bytes are read; otherwise it could drop a memcpy
        // whose result is never used.
        benchmark::ClobberMemory();
    }
    state.counters["tracks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pc::TRACK_BYTES));
}

// The same file read and written a track at a time with nothing in between.
template <bool write>
void plainFile(benchmark::State& state) {
    static Rig rig(fileImage());  // makes the file
    const int fd = ::open((scratch().path + "/drive.img").c_str(), O_RDWR);
    std::vector<std::uint8_t> buffer(pc::TRACK_BYTES, 0x5A);
    std::uint64_t track = 0;
    for (auto _ : state) {
        // Track 3 starts at 3 x 8704 = 26112 bytes from the start of the file.
        const auto offset = static_cast<off_t>(track * pc::TRACK_BYTES);
        const ssize_t moved = write ? ::pwrite(fd, buffer.data(), buffer.size(), offset)
                                    : ::pread(fd, buffer.data(), buffer.size(), offset);
        // Catches both an error return of -1 and a transfer of fewer than 8704 bytes.
        if (moved != static_cast<ssize_t>(buffer.size())) state.SkipWithError("short transfer");
        track = (track + 1) % LARGEST.tracks();
    }
    ::close(fd);
    state.counters["tracks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pc::TRACK_BYTES));
}

}  // namespace

BENCHMARK(copyTrack)->Name("copy 8704 bytes");
BENCHMARK(memoryBackend<Operation::READ>)->Name("memory/read track");
BENCHMARK(memoryBackend<Operation::WRITE>)->Name("memory/write track");
BENCHMARK(memoryBackend<Operation::VERIFY>)->Name("memory/verify track");
BENCHMARK(memoryBackend<Operation::FORMAT>)->Name("memory/format track");
BENCHMARK(fileBackend<Operation::READ>)->Name("file/read track");
BENCHMARK(fileBackend<Operation::WRITE>)->Name("file/write track");
BENCHMARK(fileBackend<Operation::VERIFY>)->Name("file/verify track");
BENCHMARK(fileBackend<Operation::FORMAT>)->Name("file/format track");
BENCHMARK(plainFile<false>)->Name("plain pread of a track");
BENCHMARK(plainFile<true>)->Name("plain pwrite of a track");

BENCHMARK_MAIN();
