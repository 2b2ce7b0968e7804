// The elapsed time of a timed run on the DOS clock: zeroed at the start, read as hours, minutes
// and hundredths of a minute, counting the midnights of the zeroed clock, and the time of day
// put back at the end.
#include "engine/elapsed_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_rig.h"

namespace korvel::testing {
namespace {

constexpr std::uint32_t hundredths(unsigned hours, unsigned minutes, unsigned seconds, unsigned rest = 0) {
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + rest;
}

std::string shown(EngineRig& rig) { return rig.text(19, 35, 41); }

std::string line(std::string_view text) { return std::string(text) + std::string(41 - text.size(), ' '); }

TEST(ElapsedClock, CountsFromZeroAndShowsHoursMinutesAndHundredthsOfAMinute) {
    EngineRig rig;
    rig.machine.clock().set(DosDate{1999, 3, 7, 0}, hundredths(13, 45, 30, 55));
    startElapsedClock(rig.p.platform.dos, rig.p.engine.elapsedClock);
    EXPECT_EQ(rig.dosTime(), (DosTime{0, 0, 0, 0}));

    struct Step {
        std::uint32_t advance;
        std::string_view shown;
    };
    const Step steps[] = {
        {hundredths(0, 0, 3), "0 HRS. 0.05 MINS. "},
        {hundredths(1, 2, 27), "1 HRS. 2.50 MINS. "},
        {hundredths(0, 0, 29), "1 HRS. 2.98 MINS. "},
        {hundredths(21, 0, 0), "22 HRS. 2.98 MINS. "},
        {hundredths(2, 57, 1), "25 HRS. 0.00 MINS. "},  // the zeroed clock passed midnight
        {hundredths(24, 0, 0) - 100, "48 HRS. 59.98 MINS. "},
    };
    for (const Step& step : steps) {
        rig.machine.clock().advance(step.advance);
        updateElapsedTime(rig.p, rig.p.engine.elapsedClock);
        EXPECT_EQ(shown(rig), line(step.shown)) << "after " << step.advance << " hundredths";
    }
    EXPECT_EQ(rig.attribute(19, 35), rig.p.ui.colours.normalText);
    EXPECT_EQ(rig.p.engine.elapsedClock.days, 2);

    // 13:45:30 plus the 00:59:59 now on the clock; the date stays.
    restoreTimeOfDay(rig.p.platform.dos, rig.p.engine.elapsedClock);
    EXPECT_EQ(rig.dosTime(), (DosTime{14, 45, 29, 0}));
}

TEST(ElapsedClock, PutsTheTimeOfDayBackAsTheStartTimePlusTheClock) {
    struct Case {
        std::uint32_t start;
        std::uint32_t elapsed;
        DosTime restored;
    };
    const Case cases[] = {
        {hundredths(10, 20, 30, 40), 0, {10, 20, 30, 0}},
        {hundredths(10, 20, 30), hundredths(1, 2, 3, 99), {11, 22, 33, 0}},
        {hundredths(23, 59, 50), hundredths(0, 0, 15), {0, 0, 5, 0}},  // carries into minutes and hours
        {hundredths(12, 30, 40), hundredths(12, 29, 20), {1, 0, 0, 0}},
        {hundredths(22, 0, 0), hundredths(27, 20, 0), {1, 20, 0, 0}},   // past midnight of the zeroed clock
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.machine.clock().set(DosDate{1999, 3, 7, 0}, c.start);
        startElapsedClock(rig.p.platform.dos, rig.p.engine.elapsedClock);
        rig.machine.clock().advance(c.elapsed);
        restoreTimeOfDay(rig.p.platform.dos, rig.p.engine.elapsedClock);
        EXPECT_EQ(rig.dosTime(), c.restored) << "start " << c.start << ", elapsed " << c.elapsed;
    }
}

}  // namespace
}  // namespace korvel::testing
