/*
 * Puts the given colours in place between chooseDisplay and takeColourScheme, and clears the run
 * state last, after the start-up parameters are loaded.
 */
#include "support/started_program.h"

#include "core/startup.h"
#include "drive/drive_parameters.h"

namespace korvel {

void prepareProgram(Program& p, const ColourScheme& colours) {
    p.core.defaultDrive = p.platform.dos.defaultDrive();
    chooseDisplay(p);
    p.ui.colours = colours;
    takeColourScheme(p);
    takeOverDriveTables(p);
    setStartupDefaults(p);
    loadStartupParameters(p);
    clearRunState(p);
}

}  // namespace korvel
