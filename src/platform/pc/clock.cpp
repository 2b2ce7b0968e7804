/*
 * Turns elapsed microseconds into a DOS date and time of day. ManualClock keeps a calendar, made
 * of a date and the microseconds since its midnight, beside a running count of time passed.
 * advance and busyUntil move both by the same amount, while set replaces the calendar and leaves
 * the running count alone. The calendar moves through advanceMicroseconds, which carries whole
 * days into the date by nextDay.
 */
#include "platform/pc/clock.h"

namespace korvel::pc {

namespace {

bool leapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned daysIn(unsigned year, unsigned month) {
    constexpr unsigned DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && leapYear(year)) return 29;
    return (month >= 1 && month <= 12) ? DAYS[month - 1] : 31;
}

}  // namespace

DosDate nextDay(DosDate date) {
    DosDate next = date;
    // Saturday (6) is followed by Sunday (0).
    next.dayOfWeek = static_cast<std::uint8_t>((date.dayOfWeek + 1) % 7);
    if (date.day < daysIn(date.year, date.month)) {
        next.day = static_cast<std::uint8_t>(date.day + 1);
        return next;
    }
    next.day = 1;
    if (date.month < 12) {
        next.month = static_cast<std::uint8_t>(date.month + 1);
    } else {
        next.month = 1;
        next.year = static_cast<std::uint16_t>(date.year + 1);
    }
    return next;
}

namespace {
constexpr std::uint64_t MICROSECONDS_PER_HUNDREDTH = 10000;
constexpr std::uint64_t MICROSECONDS_PER_DAY = std::uint64_t{HUNDREDTHS_PER_DAY} * MICROSECONDS_PER_HUNDREDTH;
}  // namespace

// 1 January 1980, a Tuesday: the day DOS's clock starts from.
ManualClock::ManualClock() : ManualClock(DosDate{1980, 1, 1, 2}, 0) {}

ManualClock::ManualClock(DosDate date, std::uint32_t hundredths) : date_(date) { set(date, hundredths); }

void ManualClock::set(DosDate date, std::uint32_t hundredths) {
    date_ = date;
    microsecondsOfDay_ = 0;
    // Advancing from midnight lets a time of a day or more carry over: 8,640,000 hundredths give
    // 00:00 of the next day.
    advanceMicroseconds(hundredths * MICROSECONDS_PER_HUNDREDTH);
}

void ManualClock::advance(std::uint32_t hundredths) {
    now_ += hundredths * MICROSECONDS_PER_HUNDREDTH;
    advanceMicroseconds(hundredths * MICROSECONDS_PER_HUNDREDTH);
}

void ManualClock::advanceMicroseconds(std::uint64_t microseconds) {
    std::uint64_t later = microsecondsOfDay_ + microseconds;
    while (later >= MICROSECONDS_PER_DAY) {
        later -= MICROSECONDS_PER_DAY;
        date_ = nextDay(date_);
    }
    microsecondsOfDay_ = later;
}

DosDate ManualClock::today() { return date_; }

std::uint32_t ManualClock::hundredthsSinceMidnight() {
    // Rounds down, so 19,999 microseconds read as 1 hundredth.
    return static_cast<std::uint32_t>(microsecondsOfDay_ / MICROSECONDS_PER_HUNDREDTH);
}

std::uint64_t ManualClock::now() { return now_; }

void ManualClock::busyUntil(std::uint64_t deadline) {
    // A deadline already reached changes nothing, which keeps now_ from running backwards.
    if (deadline <= now_) return;
    advanceMicroseconds(deadline - now_);
    now_ = deadline;
}

}  // namespace korvel::pc
