// The date and time of day the emulated DOS starts from: the host's, or one a test moves.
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
};

// A clock that moves only when told; passing midnight moves its date to the next day.
class ManualClock : public Clock {
public:
    ManualClock();
    ManualClock(DosDate date, std::uint32_t hundredths);

    void set(DosDate date, std::uint32_t hundredths);
    void advance(std::uint32_t hundredths);

    DosDate today() override;
    std::uint32_t hundredthsSinceMidnight() override;

private:
    DosDate date_;
    std::uint32_t hundredths_;
};

// The day after `date` (the day of the week moves on too).
DosDate nextDay(DosDate date);

}  // namespace korvel::pc
