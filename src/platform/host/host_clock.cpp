#include "platform/host/host_clock.h"

#include <ctime>

namespace korvel::host {

namespace {

struct LocalNow {
    std::tm fields{};
    long nanoseconds = 0;
};

LocalNow localNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalNow local;
    localtime_r(&now.tv_sec, &local.fields);
    local.nanoseconds = now.tv_nsec;
    return local;
}

}  // namespace

DosDate HostClock::today() {
    const LocalNow now = localNow();
    return DosDate{static_cast<std::uint16_t>(now.fields.tm_year + 1900), static_cast<std::uint8_t>(now.fields.tm_mon + 1),
                   static_cast<std::uint8_t>(now.fields.tm_mday), static_cast<std::uint8_t>(now.fields.tm_wday)};
}

std::uint32_t HostClock::hundredthsSinceMidnight() {
    const LocalNow now = localNow();
    // A leap second (tm_sec 60) counts as the last second of the day.
    const unsigned seconds = static_cast<unsigned>(now.fields.tm_hour * 3600 + now.fields.tm_min * 60 +
                                                   (now.fields.tm_sec > 59 ? 59 : now.fields.tm_sec));
    return seconds * 100 + static_cast<std::uint32_t>(now.nanoseconds / 10000000);
}

}  // namespace korvel::host
