/*
 * Times a run by zeroing the DOS clock and reading it as the time gone by. startElapsedClock keeps
 * the real time in ElapsedClock, and restoreTimeOfDay adds the run's time to it. Each start needs
 * exactly one restore, because the carries change the saved fields.
 */
#include "engine/elapsed_clock.h"

#include "engine/screen_place.h"

namespace korvel {

namespace {

constexpr std::uint8_t ELAPSED_ROW = 19;
constexpr std::uint8_t ELAPSED_COLUMN = 35;

}  // namespace

void startElapsedClock(DosService& dos, ElapsedClock& clock) {
    const DosTime now = dos.getTime();
    clock.savedHours = now.hours;
    clock.savedMinutes = now.minutes;
    clock.savedSeconds = now.seconds;
    dos.setTime(DosTime{});
}

void updateElapsedTime(ScreenContext& s, ElapsedClock& clock) {
    const DosTime now = s.dos.getTime();
    clock.elapsedMinutes = now.minutes;
    // Seconds become hundredths of a minute, rounded down: 30 gives 50 and 59 gives 98.
    clock.elapsedHundredths = static_cast<std::uint8_t>(100 * now.seconds / 60);
    // The zeroed clock passed midnight since the last update.
    if (now.hours < clock.lastHours) ++clock.days;
    clock.lastHours = now.hours;
    clock.elapsedHours = static_cast<std::uint16_t>(now.hours + 24 * clock.days);
    showElapsedTime(s, clock);
}

void showElapsedTime(ScreenContext& s, const ElapsedClock& clock) {
    const std::uint8_t text = s.ui.colours.normalText;
    clearRowFrom(s, ELAPSED_ROW, ELAPSED_COLUMN);
    printNumber(s, clock.elapsedHours);
    printString(s, " HRS. $", text);
    printNumber(s, clock.elapsedMinutes);
    printString(s, ".$", text);
    printTwoDigits(s, clock.elapsedHundredths);
    printString(s, " MINS. $", text);
}

void restoreTimeOfDay(DosService& dos, ElapsedClock& clock) {
    const DosTime now = dos.getTime();
    // The carries go into the saved fields themselves.
    unsigned seconds = now.seconds + clock.savedSeconds;
    // Each sum stays below twice its limit, so one subtraction is enough. A start at 23:50:40 plus
    // 0:15:30 gives 70 seconds, 66 minutes and 24 hours, set as 00:06:10.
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
    dos.setTime(DosTime{static_cast<std::uint8_t>(hours), static_cast<std::uint8_t>(minutes),
                             static_cast<std::uint8_t>(seconds), 0});
}

}  // namespace korvel
