#include "test/elapsed_clock.h"

namespace korvel {

void startElapsedClock(Program&) {}  // TODO: not built yet
void updateElapsedTime(Program&) {}  // TODO: not built yet
void showElapsedTime(Program&) {}    // TODO: not built yet
void restoreTimeOfDay(Program&) {}   // TODO: not built yet

}  // namespace korvel
