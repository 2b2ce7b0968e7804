// The host's local date and time of day.
#pragma once

#include "platform/pc/clock.h"

namespace korvel::host {

class HostClock : public pc::Clock {
public:
    DosDate today() override;
    std::uint32_t hundredthsSinceMidnight() override;
};

}  // namespace korvel::host
