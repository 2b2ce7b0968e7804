// The elapsed time of a timed run, counted by the DOS clock set to zero at its start.
#pragma once

#include "engine/engine_records.h"
#include "platform/dos.h"
#include "ui/screen_context.h"

namespace korvel {

// Keeps the time of day and sets the DOS clock to 00:00:00.00.
void startElapsedClock(DosService& dos, ElapsedClock& clock);
// Reads the DOS clock as the elapsed time (counting midnights) and shows it.
void updateElapsedTime(ScreenContext& s, ElapsedClock& clock);
// Writes the elapsed hours, minutes and hundredths at row 19, column 35.
void showElapsedTime(ScreenContext& s, const ElapsedClock& clock);
// Sets the DOS clock to the start time plus the time now on it.
void restoreTimeOfDay(DosService& dos, ElapsedClock& clock);

}  // namespace korvel
