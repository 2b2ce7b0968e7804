// How many trials the fault suites run: a small spread by default, sized for CI, and the full
// counts when the environment sets KORVEL_FAULT_FULL=1.
#pragma once

#include <cstdlib>
#include <cstring>

namespace korvel {

inline bool fullFaultTrials() {
    const char* asked = std::getenv("KORVEL_FAULT_FULL");
    return asked != nullptr && std::strcmp(asked, "1") == 0;
}

// `full` trials in the full mode, else `quick`.
inline unsigned faultTrials(unsigned quick, unsigned full) { return fullFaultTrials() ? full : quick; }

}  // namespace korvel
