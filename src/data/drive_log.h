// The per-drive log files LOG0.BTK and LOG1.BTK, kept in step with the bad-track list once the
// command file has switched them on.
#pragma once

#include "core/program.h"

namespace korvel {

// Reads (or creates, with the identification prompt) the current drive's log into the image.
void openDriveLog(Program& p);
// openDriveLog, then the list's count as the new baseline: what follows a change of current drive.
void takeUpDriveLog(Program& p);

// While the log is active: empties the model and serial fields, reads the log, recounts the list
// and takes the count as the new baseline.
void reloadDriveLog(Program& p);

// While the log is active: writes the image over the file named by badTrackFileName.
void writeBackDriveLog(Program& p);

}  // namespace korvel
