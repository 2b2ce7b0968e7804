/*
 * Runs start-up's quiet entry on a program, passing the colours by pointer.
 */
#include "support/started_program.h"

#include "core/startup.h"

namespace korvel {

void prepareProgram(Program& p, const ColourScheme& colours) {
    StartupOptions options;
    options.colours = &colours;
    startUpQuietly(p, options);
}

}  // namespace korvel
