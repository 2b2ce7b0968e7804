/*
 * Checks the time and date that the DOS emulation reports over a clock it is given. Most tests use
 * a manual clock, moved on by hand, so that midnight and carries come out exactly; the last uses
 * the host's real clock and therefore allows some slack. Setting the DOS time must change what
 * getTime reports and leave the clock underneath as it was.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/host/host_clock.h"
#include "platform/pc/dos_emulation.h"

namespace korvel::pc {
namespace {

// Hundredths of a second since midnight, without a range check: 1:02:03.04 is ((60 + 2) * 60 + 3)
// * 100 + 4 = 372304.
constexpr std::uint32_t at(unsigned h, unsigned m, unsigned s, unsigned hundredths) {
    return ((h * 60 + m) * 60 + s) * 100 + hundredths;
}

// Members are initialised in the order declared, so video and clock must stay above dos, which is
// built from them. The clock starts at 10:00 on 31 December 1991.
struct Clocked {
    VideoAdapter video{AdapterKind::COLOUR};
    ManualClock clock{DosDate{1991, 12, 31, 2}, at(10, 0, 0, 0)};
    DosEmulation dos{video, clock, {nullptr, nullptr, nullptr, nullptr}};
};

TEST(DosClock, SetTimeMovesOnlyTheEmulatedClockWhichCountsOnAndWrapsAtMidnight) {
    struct Case { DosTime set; std::uint32_t advance; DosTime read; };
    // 75 hundredths after 12:30:15.50 is 12:30:16.25, a carry into the seconds; 100 after
    // 23:59:59.50 passes midnight and leaves 0:00:00.50.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
        {{0, 0, 0, 0}, at(1, 2, 3, 4), {1, 2, 3, 4}},
        {{12, 30, 15, 50}, 75, {12, 30, 16, 25}},
        {{23, 59, 59, 50}, 100, {0, 0, 0, 50}},
        {{23, 0, 0, 0}, at(2, 0, 0, 0), {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Clocked machine;
        EXPECT_EQ(machine.dos.setTime(c.set), 0x00);
        EXPECT_EQ(machine.clock.hundredthsSinceMidnight(), at(10, 0, 0, 0)) << "the Clock itself is not set";
        machine.clock.advance(c.advance);
        EXPECT_EQ(machine.dos.getTime(), c.read) << "set " << int{c.set.hours} << ":" << int{c.set.minutes}
                                                 << ", advanced " << c.advance;
    }
}

TEST(DosClock, ClockFollowsTheHostUntilSetAndAnInvalidTimeChangesNothing) {
    Clocked machine;
    EXPECT_EQ(machine.dos.getTime(), (DosTime{10, 0, 0, 0}));
    machine.dos.setTime(DosTime{8, 15, 0, 0});
    // Each entry puts one field a single step past its highest value, so a limit missing for any
    // field would show.
    const DosTime invalid[] = {{24, 0, 0, 0}, {23, 60, 0, 0}, {23, 0, 60, 0}, {23, 0, 0, 100}};
    for (const DosTime& time : invalid) {
        EXPECT_EQ(machine.dos.setTime(time), 0xFF) << int{time.hours} << ":" << int{time.minutes} << ":"
                                                   << int{time.seconds} << "." << int{time.hundredths};
    }
    EXPECT_EQ(machine.dos.getTime(), (DosTime{8, 15, 0, 0}));
}

TEST(DosClock, DateComesFromTheClockAndMovesOnPastMidnight) {
    Clocked machine;
    const DosDate today = machine.dos.getDate();
    EXPECT_EQ(today.year, 1991);
    EXPECT_EQ(today.month, 12);
    EXPECT_EQ(today.day, 31);
    // 14 hours from 10:00 lands exactly on midnight, which already belongs to the next day.
    machine.clock.advance(at(14, 0, 0, 0));
    const DosDate tomorrow = machine.dos.getDate();
    EXPECT_EQ(tomorrow.year, 1992);
    EXPECT_EQ(tomorrow.month, 1);
    EXPECT_EQ(tomorrow.day, 1);
    EXPECT_EQ(tomorrow.dayOfWeek, 3);
}

TEST(NextDay, MonthEndsAndLeapYears) {
    struct Case { DosDate from; std::uint16_t year; std::uint8_t month, day; };
    // 1992 and 2000 are leap years and 1900 is not: a century year is one only if 400 divides it.
    const Case cases[] = {{{1992, 2, 28, 5}, 1992, 2, 29}, {{1991, 2, 28, 4}, 1991, 3, 1}, {{2000, 2, 28, 1}, 2000, 2, 29},
                          {{1900, 2, 28, 3}, 1900, 3, 1},  {{1990, 4, 30, 1}, 1990, 5, 1}, {{1990, 1, 30, 2}, 1990, 1, 31}};
    for (const Case& c : cases) {
        const DosDate next = nextDay(c.from);
        EXPECT_EQ(next.year, c.year) << c.from.year << "-" << int{c.from.month} << "-" << int{c.from.day};
        EXPECT_EQ(next.month, c.month) << c.from.year << "-" << int{c.from.month} << "-" << int{c.from.day};
        EXPECT_EQ(next.day, c.day) << c.from.year << "-" << int{c.from.month} << "-" << int{c.from.day};
        EXPECT_EQ(next.dayOfWeek, (c.from.dayOfWeek + 1) % 7);
    }
}

TEST(DosClock, SettingTheTimeOverTheHostClockLeavesTheHostAlone) {
    host::HostClock hostClock;
    VideoAdapter video(AdapterKind::COLOUR);
    DosEmulation dos(video, hostClock, {nullptr, nullptr, nullptr, nullptr});
    const std::uint32_t before = hostClock.hundredthsSinceMidnight();
    const auto wallBefore = std::chrono::system_clock::now();
    // Twelve hours away from whatever the host's time is.
    const std::uint32_t far = (before + HUNDREDTHS_PER_DAY / 2) % HUNDREDTHS_PER_DAY;
    // An hour is 360000 hundredths and a minute 6000. With the host at 10:00, far is 7920000,
    // which splits into 22:00:00.00.
    ASSERT_EQ(dos.setTime(DosTime{static_cast<std::uint8_t>(far / 360000), static_cast<std::uint8_t>(far / 6000 % 60),
                                  static_cast<std::uint8_t>(far / 100 % 60), static_cast<std::uint8_t>(far % 100)}),
              0x00);
    const auto wallAfter = std::chrono::system_clock::now();
    const long long wallMoved = std::chrono::duration_cast<std::chrono::seconds>(wallAfter - wallBefore).count();
    EXPECT_LE(std::llabs(wallMoved), 2) << "the host's clock moved";
    const std::uint32_t after = hostClock.hundredthsSinceMidnight();
    // Adding a day first keeps the unsigned difference from going below zero over midnight: from
    // 8639990 to 10 gives 20.
    const std::uint32_t moved = (after + HUNDREDTHS_PER_DAY - before) % HUNDREDTHS_PER_DAY;
    EXPECT_LT(moved, 200u) << "the host's time of day moved with the DOS clock";
    const DosTime emulated = dos.getTime();
    const std::uint32_t emulatedAt = at(emulated.hours, emulated.minutes, emulated.seconds, emulated.hundredths);
    EXPECT_LT((emulatedAt + HUNDREDTHS_PER_DAY - far) % HUNDREDTHS_PER_DAY, 200u);
}

}  // namespace
}  // namespace korvel::pc
