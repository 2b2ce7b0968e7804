#include "platform/host/host_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace korvel::host {

namespace {

struct LocalNow {
    std::tm fields{};
    long nanoseconds = 0;
};

// The host's local time, `leadMicroseconds` later.
LocalNow localNow(std::int64_t leadMicroseconds) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t nanoseconds = std::int64_t{now.tv_nsec} + leadMicroseconds % 1'000'000 * 1000;
    now.tv_sec += static_cast<time_t>(leadMicroseconds / 1'000'000 + nanoseconds / 1'000'000'000);
    now.tv_nsec = static_cast<long>(nanoseconds % 1'000'000'000);
    LocalNow local;
    localtime_r(&now.tv_sec, &local.fields);
    local.nanoseconds = now.tv_nsec;
    return local;
}

// Work paced behind the wall clock by more than this (the host was busy elsewhere, or the user
// idle) is not caught up: pacing starts again from now.
constexpr std::int64_t CATCH_UP_LIMIT = 100'000;

}  // namespace

namespace {

std::int64_t microsecondsOf(clockid_t clock) {
    timespec reading{};
    ::clock_gettime(clock, &reading);
    return std::int64_t{reading.tv_sec} * 1'000'000 + reading.tv_nsec / 1000;
}

}  // namespace

HostClock::HostClock(Pace pace)
    : pace_(pace),
      hostClock_(pace.times == Pace::FAST ? CLOCK_MONOTONIC_COARSE : CLOCK_MONOTONIC),
      startMicroseconds_(microsecondsOf(hostClock_)) {}

std::int64_t HostClock::hostMicroseconds() const { return microsecondsOf(hostClock_) - startMicroseconds_; }

// Both host clocks count from the same moment as the coarse one (CLOCK_MONOTONIC's start).
void HostClock::tellWatcher(std::int64_t hostMicroseconds) const {
    if (watcher_ != nullptr) {
        watcher_->working(CoarseClock::time_point(std::chrono::microseconds(hostMicroseconds + startMicroseconds_)));
    }
}

DosDate HostClock::today() {
    const LocalNow now = localNow(lead_);
    return DosDate{static_cast<std::uint16_t>(now.fields.tm_year + 1900), static_cast<std::uint8_t>(now.fields.tm_mon + 1),
                   static_cast<std::uint8_t>(now.fields.tm_mday), static_cast<std::uint8_t>(now.fields.tm_wday)};
}

std::uint32_t HostClock::hundredthsSinceMidnight() {
    const LocalNow now = localNow(lead_);
    // A leap second (tm_sec 60) counts as the last second of the day.
    const unsigned seconds = static_cast<unsigned>(now.fields.tm_hour * 3600 + now.fields.tm_min * 60 +
                                                   (now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec));
    return seconds * 100 + static_cast<std::uint32_t>(now.nanoseconds / 10000000);
}

std::uint64_t HostClock::now() { return static_cast<std::uint64_t>(hostMicroseconds() + lead_); }

void HostClock::busyUntil(std::uint64_t deadline) {
    const std::int64_t before = hostMicroseconds();
    tellWatcher(before);
    const std::int64_t work = static_cast<std::int64_t>(deadline) - (before + lead_);
    if (work <= 0) return;
    if (pace_.times != Pace::FAST) {
        // Due times follow on from each other, so that no sleep's overshoot adds up over a run.
        if (due_ < before - CATCH_UP_LIMIT) due_ = before;
        due_ += work / pace_.times;
        // A long wait in slices, the watcher told between them.
        constexpr std::int64_t SLICE = std::chrono::microseconds(WATCH_SLICE).count();
        for (std::int64_t now = before; due_ > now;) {
            std::this_thread::sleep_for(std::chrono::microseconds(due_ - now < SLICE ? due_ - now : SLICE));
            now = hostMicroseconds();
            if (due_ > now) tellWatcher(now);
        }
    }
    // The machine's time is the deadline now, however long the host took to get there; a host that
    // took none of it is still at `before` (a reading of the clock saved on every call).
    const std::int64_t after = pace_.times == Pace::FAST ? before : hostMicroseconds();
    if (static_cast<std::int64_t>(deadline) - after > lead_) lead_ = static_cast<std::int64_t>(deadline) - after;
}

}  // namespace korvel::host
