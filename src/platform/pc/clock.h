// The machine's time: the date and time of day the emulated DOS starts from (the host's, or one a
// test moves), and the time the machine spends at work, by which that time of day moves on.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace korvel::pc {

inline constexpr std::uint32_t HUNDREDTHS_PER_DAY = 24u * 60u * 60u * 100u;

class Clock {
public:
    virtual ~Clock() = default;
    virtual DosDate today() = 0;
    virtual std::uint32_t hundredthsSinceMidnight() = 0;
    // The machine's time in microseconds, counted from when the clock was made: what a drive's
    // spindle turns by. It never goes back.
    virtual std::uint64_t now() = 0;
    // The machine is busy (a drive and its controller at work) until `deadline` of now(): from
    // then on the clock and the time of day show that time as passed, whether or not the host
    // waited for it.
    virtual void busyUntil(std::uint64_t deadline) = 0;
};

// A clock that moves only when told (or by the time the machine is busy); passing midnight moves
// its date to the next day.
class ManualClock : public Clock {
public:
    ManualClock();
    ManualClock(DosDate date, std::uint32_t hundredths);

    void set(DosDate date, std::uint32_t hundredths);
    void advance(std::uint32_t hundredths);

    DosDate today() override;
    std::uint32_t hundredthsSinceMidnight() override;
    std::uint64_t now() override;
    void busyUntil(std::uint64_t deadline) override;

private:
    void advanceMicroseconds(std::uint64_t microseconds);

    DosDate date_;
    std::uint64_t microsecondsOfDay_ = 0;
    std::uint64_t now_ = 0;
};

// The day after `date` (the day of the week moves on too).
DosDate nextDay(DosDate date);

}  // namespace korvel::pc
