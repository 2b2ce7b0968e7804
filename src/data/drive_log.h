// The per-drive log files LOG0.BTK and LOG1.BTK, kept in step with the bad-track list once the
// command file has switched them on.
#pragma once

#include "core/program.h"

namespace korvel {

// Reads (or creates, with the identification prompt) the current drive's log into the image. A log
// that is there but cannot be read is never created anew: the user may try again or go on without
// it, and then nothing is written back over it.
void openDriveLog(Program& p);
// openDriveLog, then the list's count as the new baseline: what follows a change of current drive.
void takeUpDriveLog(Program& p);

// While the log is active: empties the model and serial fields, reads the log, recounts the list
// and takes the count as the new baseline.
void reloadDriveLog(Program& p);

// While the log is active: writes the image over the file named by badTrackFileName; a write that
// fails leaves the file as it was and shows the file-error message.
void writeBackDriveLog(Program& p);

}  // namespace korvel
