/*
 * Changes the current drive and brings its log along; the drive must be set before the log is
 * opened, because its number selects LOG0.BTK or LOG1.BTK.
 */
#include "data/drive_switch.h"

#include "data/bad_track_list.h"
#include "data/drive_log.h"
#include "drive/drive_control.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_screen.h"

namespace korvel {

void switchCurrentDrive(Program& p) {
    DriveParameters& parameters = p.drive.parameters;
    // Any number but 0 goes to 0: 1 gives 0, and so does 2.
    parameters.setCurrentDrive(parameters.currentDrive() == 0 ? 1 : 0);
    syncTableNumber(p.drive);
    selectBiosDrive(p.drive);
    openDriveLog(p);
    loadRomParameters(p);
    resetDrive(p);
    parameters.setStartCylinder(0);
    // Drawn after openDriveLog, whose prompts clear the screen.
    refreshParameterScreen(p, ParameterRows::ALL);
    p.data.logBaselineCount = countBadTracks(p.data);
}

void restoreStartupDrive(Program& p) {
    restoreSavedParameters(p);
    // With the log inactive, this just clears listFromUserFile and recounts the list in memory.
    takeUpDriveLog(p);
}

const DriveLogSteps PARAMETER_SCREEN_LOG_STEPS{switchCurrentDrive, restoreStartupDrive, takeUpDriveLog};

}  // namespace korvel
