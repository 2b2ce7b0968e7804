// The duration estimate: the worked values, the limits of its table lookups and its arithmetic,
// and the line it writes.
#include "engine/duration_estimate.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_rig.h"

namespace korvel::testing {
namespace {

struct Area {
    std::uint16_t cylinders;
    std::uint16_t startCylinder;
    std::uint16_t heads;
    std::uint16_t interleave;
    std::uint16_t formatCount;
    std::uint16_t verifiesPerFormat;
};

const char* kindName(TestKind kind) {
    constexpr const char* NAMES[] = {"NON_DEST_VERIFY", "DEST_VERIFY", "DEST_RW_TEST", "FORMAT_DRIVE",
                                     "FORMAT_RW_TEST"};
    return NAMES[static_cast<int>(kind)];
}

TEST(DurationEstimate, ComputesTheEstimateFromTheTablesAndShowsIt) {
    struct Case {
        TestKind kind;
        Area area;
        std::uint32_t formatTime;
        std::uint32_t testTime;
        std::uint32_t total;
        std::string_view line;
    };
    using enum TestKind;
    const Case cases[] = {
        // The worked values.
        {NON_DEST_VERIFY, {615, 0, 4, 3, 3, 1}, 1133, 739, 739, "0 HRS. 2.88 MINS. "},
        {FORMAT_RW_TEST, {615, 0, 4, 3, 2, 3}, 1133, 1267, 9868, "0 HRS. 38.54 MINS. "},
        {DEST_RW_TEST, {1024, 0, 16, 2, 1, 1}, 3567 * 2, 5792, 5792, "0 HRS. 22.62 MINS. "},
        // Fewer than 33 tracks count as 33; hundredths below 10 get their leading zero.
        {NON_DEST_VERIFY, {10, 0, 2, 3, 1, 1}, 16, 10, 10, "0 HRS. 0.03 MINS. "},
        {NON_DEST_VERIFY, {615, 599, 2, 3, 1, 1}, 16, 10, 10, "0 HRS. 0.03 MINS. "},
        // Interleave 1 takes the row of 2, interleave 12 the row of 8, 15 heads the column of 8.
        {DEST_RW_TEST, {1024, 0, 16, 1, 1, 1}, 3567 * 2, 5792, 5792, "0 HRS. 22.62 MINS. "},
        {NON_DEST_VERIFY, {615, 0, 4, 12, 1, 1}, 1133, 1448, 1448, "0 HRS. 5.65 MINS. "},
        {DEST_VERIFY, {900, 0, 15, 3, 1, 1}, 5891, 3904, 3904, "0 HRS. 15.25 MINS. "},
        // FORMAT_RW_TEST with no formats: the verifies alone; other kinds ignore the formats.
        {FORMAT_RW_TEST, {615, 0, 4, 3, 0, 3}, 1133, 1267, 3801, "0 HRS. 14.84 MINS. "},
        {NON_DEST_VERIFY, {615, 0, 4, 3, 0, 0}, 1133, 739, 0, "0 HRS. 0.00 MINS. "},
        // The odd entries: 1131 and 1279 for one head, 3779 for four heads at interleave 2.
        {DEST_RW_TEST, {615, 0, 1, 7, 1, 1}, 317, 84, 84, "0 HRS. 0.32 MINS. "},
        {DEST_RW_TEST, {615, 0, 1, 8, 1, 1}, 317, 96, 96, "0 HRS. 0.37 MINS. "},
        {FORMAT_RW_TEST, {615, 0, 4, 2, 1, 1}, 1135, 924, 2059, "0 HRS. 8.04 MINS. "},
        // No heads: an area of 33 tracks, in the column of one head.
        {NON_DEST_VERIFY, {615, 0, 0, 3, 1, 1}, 17, 11, 11, "0 HRS. 0.04 MINS. "},
        // 64000 tracks: a per-pass time beyond 16 bits is kept whole.
        {FORMAT_RW_TEST, {4000, 0, 16, 8, 1, 1}, 28536, 74128, 102664, "6 HRS. 41.03 MINS. "},
        // Thousands of passes: the line stops at the most it can show.
        {FORMAT_RW_TEST, {4000, 0, 16, 8, 65535, 65535}, 28536, 74128, 1006632959, "65535 HRS. 59.99 MINS. "},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        DriveParameters& parameters = rig.p.drive.parameters;
        parameters.setCylinders(c.area.cylinders);
        parameters.setStartCylinder(c.area.startCylinder);
        parameters.setHeads(c.area.heads);
        parameters.setInterleave(c.area.interleave);
        parameters.setFormatCount(c.area.formatCount);
        parameters.setVerifiesPerFormat(c.area.verifiesPerFormat);
        SCOPED_TRACE(::testing::Message() << kindName(c.kind) << " over " << c.area.cylinders << " cylinders from "
                                          << c.area.startCylinder << ", " << c.area.heads << " heads, interleave "
                                          << c.area.interleave << ", " << c.area.formatCount << " formats, "
                                          << c.area.verifiesPerFormat << " verifies");
        const DurationEstimate estimate = computeDurationEstimate(rig.p.drive.parameters, c.kind);
        EXPECT_EQ(estimate.formatTime, c.formatTime);
        EXPECT_EQ(estimate.testTime, c.testTime);
        EXPECT_EQ(estimate.total, c.total);

        estimateDuration(rig.p, rig.p.drive.parameters, c.kind);
        const std::string line = "ESTIMATED TEST DURATION = " + std::string(c.line);
        EXPECT_EQ(rig.text(18, 20, static_cast<unsigned>(line.size()) + 1), line + " ");
        EXPECT_EQ(rig.attribute(18, 20), rig.p.ui.colours.normalText);
        EXPECT_EQ(rig.attribute(18, 46), rig.p.ui.colours.normalText);
    }
}

}  // namespace
}  // namespace korvel::testing
