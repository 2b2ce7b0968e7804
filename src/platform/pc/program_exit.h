// How the emulated machine ends the program: DOS's terminate call, or a key source that has run
// out, unwinds to the host entry (or the test) with the exit status.
#pragma once

#include <cstdint>

namespace korvel::pc {

struct ProgramExit {
    std::uint8_t status = 0;
};

}  // namespace korvel::pc
