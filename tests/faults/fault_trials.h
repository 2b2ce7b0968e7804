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

// Whether the default is the lighter one of a sanitizer build, whose runs take many times longer.
inline bool lightFaultTrials() {
#ifdef KORVEL_FAULT_LIGHT
    return !fullFaultTrials();
#else
    return false;
#endif
}

// `full` trials in the full mode, else `quick` (a quarter of it, at least one, in the light one).
inline unsigned faultTrials(unsigned quick, unsigned full) {
    if (fullFaultTrials()) return full;
    if (lightFaultTrials()) return quick / 4 > 0 ? quick / 4 : 1;
    return quick;
}

}  // namespace korvel
