// The host's clock under the machine's work: unpaced it shows the work at once, paced it takes it
// N times faster than real; the time of day moves on with it either way.
#include "platform/host/host_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace korvel::host
