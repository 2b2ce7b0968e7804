// The elapsed time of a timed run, counted by the DOS clock set to zero at its start.
#pragma once

#include "core/program.h"

namespace korvel {

// Keeps the time of day and sets the DOS clock to 00:00:00.00.
void startElapsedClock(Program& p);
// Reads the DOS clock as the elapsed time (counting midnights) and shows it.
void updateElapsedTime(Program& p);
// Writes the elapsed hours, minutes and hundredths at row 19, column 35.
void showElapsedTime(Program& p);
// Sets the DOS clock to the start time plus the time now on it.
void restoreTimeOfDay(Program& p);

}  // namespace korvel
