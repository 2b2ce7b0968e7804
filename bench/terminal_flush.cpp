// The terminal renderer under a program that writes as fast as it can, through the BIOS
// (interrupt 10h function 09h) and by direct writes to text memory: the cost of each write and
// how many frames reach the terminal per second (about 30 at most while the program works). The
// terminal is a pseudo-terminal whose output is read away and thrown out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/host_clock.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_restore.h"
#include "platform/host/terminal_screen.h"
#include "platform/pc/video_adapter.h"

namespace {

using korvel::CursorPosition;

class DrainedTerminal {
public:
    DrainedTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        drain_ = std::thread([this] {
            char buffer[65536];
            pollfd watched{master_, POLLIN, 0};
            while (!stop_) {
                if (::poll(&watched, 1, 20) > 0 && ::read(master_, buffer, sizeof buffer) <= 0) break;
            }
        });
    }
    ~DrainedTerminal() {
        stop_ = true;
        drain_.join();
        ::close(terminal_);
        ::close(master_);
    }
    int terminal() const { return terminal_; }

private:
    int master_ = -1;
    int terminal_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

struct Rig {
    DrainedTerminal pty;
    korvel::host::TerminalRestoreGuard guard{pty.terminal()};
    korvel::pc::VideoAdapter video{korvel::pc::AdapterKind::COLOUR};
    korvel::host::TerminalScreen screen;
    bool started = false;

    std::uint64_t framesBefore = 0;
    std::chrono::steady_clock::time_point start;

    explicit Rig(benchmark::State& state) {
        ::setenv("TERM", "xterm-256color", 0);
        const auto outcome = screen.start(video, pty.terminal(), guard);
        started = static_cast<bool>(outcome);
        if (!started) state.SkipWithError(("no terminal: " + outcome.problem().text()).c_str());
        framesBefore = screen.frames();
        start = std::chrono::steady_clock::now();
    }

    // Frames per second since the start, and cell writes per second.
    void report(benchmark::State& state) const {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["frames_per_second"] = static_cast<double>(screen.frames() - framesBefore) / seconds;
        state.counters["cells_per_second"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
};

// A status line rewritten cell by cell through the BIOS: set the cursor, write one character.
void BM_BiosCellWrites(benchmark::State& state) {
    Rig rig(state);
    if (!rig.started) return;
    unsigned cell = 0;
    for (auto _ : state) {
        rig.video.setCursor(0, CursorPosition{static_cast<std::uint8_t>(12 + cell / 80 % 4),
                                              static_cast<std::uint8_t>(cell % 80)});
        rig.video.writeCharacter(0, static_cast<std::uint8_t>('0' + cell % 10), 0x71, 1);
        ++cell;
    }
    rig.report(state);
}
BENCHMARK(BM_BiosCellWrites)->MinTime(2.0);

// Direct writes to text memory at B800h, as the program's retrace-timed writes do.
void BM_DirectCellWrites(benchmark::State& state) {
    Rig rig(state);
    if (!rig.started) return;
    unsigned cell = 0;
    for (auto _ : state) {
        const auto offset = static_cast<std::uint16_t>(2 * (cell % 2000));
        rig.video.storeWord(0xB800, offset, static_cast<std::uint16_t>(0x1E00 | ('A' + cell % 26)));
        ++cell;
    }
    rig.report(state);
}
BENCHMARK(BM_DirectCellWrites)->MinTime(2.0);

// Writes paced to a few thousand cells a second, as a test run's status updates come.
void BM_PacedCellWrites(benchmark::State& state) {
    Rig rig(state);
    if (!rig.started) return;
    const auto pause = std::chrono::microseconds(1000000 / state.range(0));
    auto next = rig.start;
    unsigned cell = 0;
    for (auto _ : state) {
        rig.video.storeWord(0xB800, static_cast<std::uint16_t>(2 * (cell % 80)),
                            static_cast<std::uint16_t>(0x0700 | ('0' + cell % 10)));
        ++cell;
        next += pause;
        std::this_thread::sleep_until(next);
    }
    rig.report(state);
}
BENCHMARK(BM_PacedCellWrites)->Arg(2000)->Arg(5000)->MinTime(2.0)->UseRealTime();

// The machine's work as an unpaced run does it, a status field changing before each disk call:
// with the clock telling the screen of each call (1), what a call costs with the frames and how
// many frames go out (about 30 a second at most, a handful in a short run); without (0), the same
// work with no screen told, for the difference.
void BM_UnpacedWorkToldToTheScreen(benchmark::State& state) {
    Rig rig(state);
    if (!rig.started) return;
    korvel::host::HostClock clock;
    if (state.range(0) != 0) clock.watch(rig.screen);
    unsigned call = 0;
    for (auto _ : state) {
        rig.video.storeWord(0xB800, static_cast<std::uint16_t>(2 * (16 * 80 + 23)),
                            static_cast<std::uint16_t>(0x7100 | ('0' + call % 10)));
        clock.busyUntil(clock.now() + 17'000);  // a track's verify
        ++call;
    }
    rig.report(state);
}
BENCHMARK(BM_UnpacedWorkToldToTheScreen)->Arg(0)->Arg(1)->MinTime(2.0);

// A key poll between tracks: what it costs, and that it sends no frame.
void BM_KeyPollWithoutKeys(benchmark::State& state) {
    Rig rig(state);
    if (!rig.started) return;
    korvel::host::TerminalKeys keys(rig.pty.terminal(), rig.screen);
    for (auto _ : state) benchmark::DoNotOptimize(keys.pollKey());
    state.counters["frames"] = static_cast<double>(rig.screen.frames() - rig.framesBefore);
}
BENCHMARK(BM_KeyPollWithoutKeys);

}  // namespace

BENCHMARK_MAIN();
