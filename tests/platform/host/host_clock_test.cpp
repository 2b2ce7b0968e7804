// The host's clock under the machine's work: unpaced it shows the work at once, paced it takes it
// N times faster than real; the time of day moves on with it either way.
#include "platform/host/host_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace korvel::host {
namespace {

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

TEST(HostClock, UnpacedWorkShowsAtOnceOnTheClockAndTheTimeOfDay) {
    HostClock clock;
    const std::uint32_t before = clock.hundredthsSinceMidnight();
    const Steady::time_point start = Steady::now();
    // An hour of the drives' work.
    clock.busyUntil(clock.now() + 3'600'000'000ull);
    EXPECT_LT(secondsSince(start), 1.0);
    const std::uint32_t after = clock.hundredthsSinceMidnight();
    const std::uint32_t moved = (after + pc::HUNDREDTHS_PER_DAY - before) % pc::HUNDREDTHS_PER_DAY;
    EXPECT_GE(moved, 360000u);
    EXPECT_LE(moved, 360000u + 100);  // and not more than the second the test itself may take
    // A deadline already passed moves nothing.
    const std::uint64_t now = clock.now();
    clock.busyUntil(now - 1000);
    EXPECT_LT(clock.now() - now, 1'000'000u);
}

TEST(HostClock, UnpacedTheMachinesTimeStillMovesOnWithTheHostsBetweenItsWork) {
    HostClock clock;
    const std::uint64_t from = clock.now();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    // The coarse clock it reads has a grain of a few milliseconds.
    EXPECT_GE(clock.now() - from, 30'000u);
    clock.busyUntil(clock.now() + 1'000'000);
    const std::uint64_t afterWork = clock.now();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_GE(clock.now() - afterWork, 30'000u) << "from the end of the work on, not from before it";
}

TEST(HostClock, PacedWorkTakesItsTimeOverN) {
    HostClock clock(Pace{50});
    const Steady::time_point start = Steady::now();
    const std::uint64_t from = clock.now();
    // Ten calls of 50 ms each: 0.5 s of the drives' time, 10 ms of the host's.
    for (int call = 0; call < 10; ++call) clock.busyUntil(clock.now() + 50'000);
    EXPECT_GE(secondsSince(start), 0.010);
    EXPECT_GE(clock.now() - from, 500'000u);
}

// The times a watcher was told of the work.
struct TimesTold : WorkWatcher {
    void working(CoarseClock::time_point now) override { told.push_back(now); }
    std::vector<CoarseClock::time_point> told;
};

TEST(HostClock, AWatcherIsToldOfEachPieceOfWorkAndThroughALongPacedWaitWithTheHostsTime) {
    for (const Pace pace : {Pace{}, Pace{1}}) {
        SCOPED_TRACE(pace.times);
        HostClock clock(pace);
        TimesTold watcher;
        clock.busyUntil(clock.now() + 1000);
        EXPECT_TRUE(watcher.told.empty()) << "no watcher yet";
        clock.watch(watcher);
        for (int call = 0; call < 3; ++call) clock.busyUntil(clock.now() + 1000);
        // A wait of ten slices at real pace.
        clock.busyUntil(clock.now() + 10 * std::chrono::microseconds(HostClock::WATCH_SLICE).count());
        if (pace == Pace{}) {
            EXPECT_EQ(watcher.told.size(), 4u) << "once a call, unpaced";
        } else {
            EXPECT_GE(watcher.told.size(), 4u + 3) << "between slices too, however the host's sleeps overshoot";
        }
        // The host's own monotonic time, as the screen's frames are timed.
        const auto now = CoarseClock::now();
        for (std::size_t i = 0; i < watcher.told.size(); ++i) {
            EXPECT_LT(now - watcher.told[i], std::chrono::seconds(2)) << i;
            EXPECT_GT(now - watcher.told[i], -std::chrono::milliseconds(20)) << i;
            if (i > 0) {
                EXPECT_GE(watcher.told[i], watcher.told[i - 1]) << i;
            }
        }
    }
}

}  // namespace
}  // namespace korvel::host
