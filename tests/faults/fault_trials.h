// How many trials the fault suites run: a small spread by default, sized for CI, and the full
// counts when the environment sets KORVEL_FAULT_FULL=1. KORVEL_FAULT_LIGHT (the sanitizer
// build's) makes the default lighter still.
#pragma once

#include <cstdlib>
#include <cstring>

namespace korvel {

inline bool fullFaultTrials() {
    const char* asked = std::getenv("KORVEL_FAULT_FULL");
    return asked != nullptr && std::strcmp(asked, "1") == 0;
}

// `full` trials in the full mode, else `quick` (a quarter of it, at least one, in a sanitizer
// build, whose runs take many times longer).
inline unsigned faultTrials(unsigned quick, unsigned full) {
    if (fullFaultTrials()) return full;
#ifdef KORVEL_FAULT_LIGHT
    return quick / 4 > 0 ? quick / 4 : 1;
#else
    return quick;
#endif
}

}  // namespace korvel
