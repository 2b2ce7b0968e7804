// The host's local date and time of day, moved on by the time the machine spends at work, and
// the pace at which the host takes that time.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

#include "platform/host/coarse_clock.h"
#include "platform/pc/clock.h"

namespace korvel::host {

// How the host keeps pace with the machine's work: FAST takes none of its time (the clock still
// shows it); otherwise the host takes it `times` faster than real (1: in real time).
struct Pace {
    static constexpr std::uint32_t FAST = 0;
    std::uint32_t times = FAST;
    friend constexpr bool operator==(Pace, Pace) = default;
};

// Told as the machine's work goes on, so that a terminal can show it: at every piece of work (a
// disk call) and, while a paced host waits for one, at least every HostClock::WATCH_SLICE.
class WorkWatcher {
public:
    virtual ~WorkWatcher() = default;
    // `now`: the host's monotonic time as the clock has just read it (no reading of its own needed).
    virtual void working(CoarseClock::time_point now) = 0;
};

class HostClock : public pc::Clock {
public:
    // The longest a paced host waits without telling its watcher.
    static constexpr std::chrono::milliseconds WATCH_SLICE{20};

    explicit HostClock(Pace pace = {});

    // From now on `watcher` is told of the work; it must outlive the clock's use.
    void watch(WorkWatcher& watcher) { watcher_ = &watcher; }

    DosDate today() override;
    std::uint32_t hundredthsSinceMidnight() override;
    std::uint64_t now() override;
    void busyUntil(std::uint64_t deadline) override;

private:
    // The host's elapsed time since the clock was made.
    std::int64_t hostMicroseconds() const;
    void tellWatcher(std::int64_t hostMicroseconds) const;

    Pace pace_;
    // Unpaced, the host's time only adds what passes between the machine's pieces of work: the
    // kernel's coarse clock (a grain of a few ms) serves, at a tenth of the precise clock's cost
    // on every disk call. A paced host waits to the microsecond and reads the precise one.
    clockid_t hostClock_;
    std::int64_t startMicroseconds_;
    // The machine's time is the host's elapsed time plus this lead: the work the host did not wait for.
    std::int64_t lead_ = 0;
    // A paced host's wall time (steady microseconds) at which the work taken so far is due.
    std::int64_t due_ = 0;
    WorkWatcher* watcher_ = nullptr;
};

}  // namespace korvel::host
