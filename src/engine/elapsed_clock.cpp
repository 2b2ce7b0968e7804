/*
 * Times a run by zeroing the DOS clock and reading it back, while the real time of day waits in
 * the shared ElapsedClock record. Each update turns the reading into elapsed fields and redraws
 * them. A restore needs one start before it, because it adds the saved time to whatever the clock
 * then shows.
 */
#include "engine/elapsed_clock.h"

#include "engine/screen_place.h"

namespace korvel {

namespace {

constexpr std::uint8_t ELAPSED_ROW = 19;
constexpr std::uint8_t ELAPSED_COLUMN = 35;

}  // namespace

void startElapsedClock(Program& p) {
    const DosTime now = p.platform.dos.getTime();
    ElapsedClock& clock = p.engine.elapsedClock;
    clock.savedHours = now.hours;
    clock.savedMinutes = now.minutes;
    clock.savedSeconds = now.seconds;
    p.platform.dos.setTime(DosTime{});
}

void updateElapsedTime(Program& p) {
    const DosTime now = p.platform.dos.getTime();
    ElapsedClock& clock = p.engine.elapsedClock;
    clock.elapsedMinutes = now.minutes;
    // Integer division drops the fraction: 45 seconds give 75 and 59 give 98, so the value fits
    // two digits.
    clock.elapsedHundredths = static_cast<std::uint8_t>(100 * now.seconds / 60);
    // The zeroed clock passed midnight since the last update.
    if (now.hours < clock.lastHours) ++clock.days;
    clock.lastHours = now.hours;
    clock.elapsedHours = static_cast<std::uint16_t>(now.hours + 24 * clock.days);
    showElapsedTime(p);
}

void showElapsedTime(Program& p) {
    const ElapsedClock& clock = p.engine.elapsedClock;
    const std::uint8_t text = p.ui.colours.normalText;
    clearRowFrom(p, ELAPSED_ROW, ELAPSED_COLUMN);
    printNumber(p, clock.elapsedHours);
    printString(p, " HRS. $", text);
    printNumber(p, clock.elapsedMinutes);
    printString(p, ".$", text);
    printTwoDigits(p, clock.elapsedHundredths);
    printString(p, " MINS. $", text);
}

void restoreTimeOfDay(Program& p) {
    ElapsedClock& clock = p.engine.elapsedClock;
    const DosTime now = p.platform.dos.getTime();
    // The carries go into the saved fields themselves.
    unsigned seconds = now.seconds + clock.savedSeconds;
    // One subtraction is enough, as the sum stays below 120. Saved 23:50:40 plus 00:15:30 on the
    // clock: 70 seconds become 10, 66 minutes become 6, 24 hours become 0, giving 00:06:10.
    if (seconds >= 60) {
        seconds -= 60;
        ++clock.savedMinutes;
    }
    unsigned minutes = now.minutes + clock.savedMinutes;
    if (minutes >= 60) {
        minutes -= 60;
        ++clock.savedHours;
    }
    unsigned hours = now.hours + clock.savedHours;
    if (hours >= 24) hours -= 24;
    p.platform.dos.setTime(DosTime{static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
                             static_cast<std::uint8_t>(seconds), 0});
}

}  // namespace korvel
