// The engine's own work per track in a surface run: a whole run from the command file over an
// in-memory 1024 x 16 x 17 drive on the emulated PC/AT, next to the bare loop of the same disk
// calls on the same drive. The difference is what the run adds per track: the location on the
// screen, the key poll, the look-up in the list of bad tracks and the decisions between them.
// Counters: the run's and the bare loop's microseconds per track, the difference and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/startup.h"
#include "data/bad_track_list.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_disk_image.h"
#include "platform/pc/scripted_keys.h"
#include "engine/perform_test.h"

namespace {

using namespace korvel;
using Clock = std::chrono::steady_clock;

constexpr pc::DiskGeometry LARGEST{1024, 16, 17};
constexpr std::uint8_t FIRST_DRIVE = 0x80;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The emulated machine with one 1024 x 16 drive formatted at interleave 3, and the program on it
// as start-up leaves it, with the whole drive as the test area, one format and one verify.
class EngineMachine {
public:
    EngineMachine() : image_(std::make_unique<pc::MemoryDiskImage>(LARGEST)) {
        pc::formatAtFactory(*image_, 3);
        pc::MachineDescription description;
        description.drives[0] = pc::DriveDescription{LARGEST, 1, 3, true, "drive0.img", "", {}};
        pc::MachineBackends backends;
        backends.images[0] = image_.get();
        backends.keys = &keys_;
        backends.clock = &clock_;
        auto assembled = pc::Machine::assemble(description, backends);
        if (!assembled) throw std::runtime_error(assembled.problem().text());
        machine_ = std::move(*assembled);
        program_ = std::make_unique<Program>(machine_->platform());

        Program& p = *program_;
        startUpQuietly(p, StartupOptions{});
        DriveParameters& parameters = p.drive.parameters;
        parameters.setCylinders(LARGEST.cylinders);
        parameters.setHeads(LARGEST.heads);
        parameters.setSectorsPerTrack(17);
        parameters.setInterleave(3);
        parameters.setFormatCount(1);
        parameters.setVerifiesPerFormat(1);
        parameters.setStartCylinder(0);
        makeParametersActive(p);
        buildFormatSectorTable(p.drive);
    }

    // 69 tracks spread over the drive in the bad-track list, or none: every track is looked up in
    // it, and a verify leaves the listed ones out. The number listed.
    unsigned listTracks(bool spread) {
        Program& p = *program_;
        clearBadTrackList(p.data);
        if (!spread) return 0;
        const BadTrackList list = p.data.badTrackList();
        std::size_t at = 0;
        for (unsigned k = 0; k < 69; ++k, at += BadTrackEntry::BYTES) {
            // Head, CR LF, cylinder, CR LF: each number left-aligned in its field.
            const std::string head = std::to_string(k % LARGEST.heads);
            const std::string cylinder = std::to_string(7 + 14 * k);
            std::string entry = head + std::string(2 - head.size(), ' ') + "\r\n" + cylinder +
                                std::string(5 - cylinder.size(), ' ') + "\r\n";
            std::copy(entry.begin(), entry.end(), list.begin() + at);
        }
        list[at] = LIST_END_MARK;
        return 69;
    }

    // A whole run of this kind, as the command file starts it.
    double run(TestKind kind) {
        Program& p = *program_;
        p.commands.commandMode = true;
        p.engine.run.kind = kind;
        const std::size_t callsBefore = machine_->disks().calls().total();
        const auto start = Clock::now();
        performTest(p);
        const double seconds = secondsSince(start);
        lastRunCalls = machine_->disks().calls().total() - callsBefore;
        return seconds;
    }

    std::size_t lastRunCalls = 0;  // disk calls of the last run, of every function

    // The disk calls of such a run alone, track by track, head fastest.
    double bareLoop(TestKind kind) {
        Program& p = *program_;
        FixedDiskService& disk = p.platform.disk;
        useActiveTables(p);
        std::vector<std::uint8_t> track(17 * SECTOR_BYTES);
        const auto start = Clock::now();
        for (unsigned cylinder = 0; cylinder < LARGEST.cylinders; ++cylinder) {
            for (unsigned head = 0; head < LARGEST.heads; ++head) {
                const DiskAddress at = DiskAddress::of(static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head));
                if (kind == TestKind::NON_DEST_VERIFY) disk.verifySectors(FIRST_DRIVE, at, 17);
                if (kind == TestKind::DEST_RW_TEST) {
                    disk.readSectors(FIRST_DRIVE, at, 17, track);
                    disk.writeSectors(FIRST_DRIVE, at, 17, track);
                }
                if (kind == TestKind::FORMAT_DRIVE) disk.formatTrack(FIRST_DRIVE, at, 3, p.drive.formatSectorTable.bytes);
            }
        }
        const double seconds = secondsSince(start);
        useRomTables(p);
        return seconds;
    }

private:
    std::unique_ptr<pc::MemoryDiskImage> image_;
    pc::ScriptedKeys keys_;
    pc::ManualClock clock_;
    std::unique_ptr<pc::Machine> machine_;
    std::unique_ptr<Program> program_;
};

void engineRun(benchmark::State& state, TestKind kind, bool listed) {
    EngineMachine machine;
    const unsigned listedTracks = machine.listTracks(listed);
    // Every page of the in-memory image touched once before anything is timed.
    machine.bareLoop(TestKind::DEST_RW_TEST);
    double runTotal = 0;
    double bareTotal = 0;
    for (auto _ : state) {
        const double bare = machine.bareLoop(kind);
        const double run = machine.run(kind);
        if (machine.lastRunCalls < LARGEST.tracks() - listedTracks) {
            state.SkipWithError("the run did not reach every track");
            return;
        }
        state.SetIterationTime(run);
        runTotal += run;
        bareTotal += bare;
    }
    const double perTrack = 1e6 / static_cast<double>(LARGEST.tracks()) / static_cast<double>(state.iterations());
    state.counters["run_us_per_track"] = runTotal * perTrack;
    state.counters["disk_calls_us_per_track"] = bareTotal * perTrack;
    state.counters["engine_us_per_track"] = (runTotal - bareTotal) * perTrack;
    state.counters["ratio"] = runTotal / bareTotal;
}

void nonDestructiveVerify(benchmark::State& state) { engineRun(state, TestKind::NON_DEST_VERIFY, false); }
void nonDestructiveVerifyWith69Listed(benchmark::State& state) { engineRun(state, TestKind::NON_DEST_VERIFY, true); }
void destructiveReadWrite(benchmark::State& state) { engineRun(state, TestKind::DEST_RW_TEST, false); }
// The format pass and the marking pass that follows it, which looks every track up and formats none.
void formatDrive(benchmark::State& state) { engineRun(state, TestKind::FORMAT_DRIVE, false); }

BENCHMARK(nonDestructiveVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(nonDestructiveVerifyWith69Listed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(destructiveReadWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(formatDrive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
