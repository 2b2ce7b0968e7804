// A steady clock read from the kernel's last timer tick: a few nanoseconds a reading, where the
// precise clock takes tens, and a grain of a few milliseconds. It times what the terminal does
// between pieces of a run (frames, looks for typed keys), which it checks before every track.
#pragma once

#include <time.h>

#include <chrono>

namespace korvel::host {

struct CoarseClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CoarseClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept {
        timespec reading{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &reading);
        return time_point(std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec));
    }
};

}  // namespace korvel::host
