// What a run does with one track: the decision of testTrack for every phase, kind and listing,
// and which statuses fail a track, as the drive's calls, its format state and the lists show it.
#include "engine/track_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_rig.h"
#include "engine/error_track_list.h"

namespace korvel::testing {
namespace {

using enum TestKind;
using enum RunPhase;

const char* kindName(TestKind kind) {
    constexpr const char* NAMES[] = {"NON_DEST_VERIFY", "DEST_VERIFY", "DEST_RW_TEST", "FORMAT_DRIVE",
                                     "FORMAT_RW_TEST"};
    return NAMES[static_cast<int>(kind)];
}

const char* phaseName(RunPhase phase) {
    constexpr const char* NAMES[] = {"PHASE_TEST", "PHASE_MARK_FORMATTED", "PHASE_MARK_TESTED"};
    return NAMES[static_cast<int>(phase)];
}

pc::Defect sectorDefect(std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector, pc::DefectKind kind,
                        std::uint8_t status = 0) {
    pc::Defect defect;
    defect.cylinder = cylinder;
    defect.head = head;
    defect.sector = sector;
    defect.kind = kind;
    defect.status = status;
    return defect;
}

constexpr std::uint8_t EARLIER_STATUS = 0x77;

TEST(TestTrack, ActsOnATrackAsItsPhaseKindAndListingDecide) {
    struct Case {
        RunPhase phase;
        std::vector<TestKind> kinds;  // each gives the same result
        bool listed;
        std::uint16_t verifyPass;
        bool defective;         // the track has an uncorrectable data error in sector 5
        std::string_view calls;  // "4" verify, "2" read, "3" write, "5" format
        bool appended;
        bool markedBad;
    };
    const std::vector<TestKind> everyKind{NON_DEST_VERIFY, DEST_VERIFY, DEST_RW_TEST, FORMAT_DRIVE, FORMAT_RW_TEST};
    const Case cases[] = {
        // Marking passes format listed tracks bad and leave the others alone, whatever the kind.
        {PHASE_MARK_FORMATTED, everyKind, true, 0, true, "5", false, true},
        {PHASE_MARK_FORMATTED, everyKind, false, 0, true, "", false, false},
        {PHASE_MARK_TESTED, everyKind, true, 3, true, "5", false, true},
        {PHASE_MARK_TESTED, everyKind, false, 3, true, "", false, false},
        // A listed track is formatted bad in the first pass of the destructive kinds, never tested.
        {PHASE_TEST, {DEST_VERIFY, DEST_RW_TEST}, true, 0, true, "5", false, true},
        {PHASE_TEST, {DEST_VERIFY, DEST_RW_TEST}, true, 1, true, "", false, false},
        {PHASE_TEST, {DEST_RW_TEST}, true, 2, true, "", false, false},
        {PHASE_TEST, {NON_DEST_VERIFY, FORMAT_DRIVE, FORMAT_RW_TEST}, true, 0, true, "", false, false},
        // An unlisted track is tested; a failure is recorded, and formatted bad by the destructive kinds.
        {PHASE_TEST, {NON_DEST_VERIFY}, false, 0, true, "4", true, false},
        {PHASE_TEST, {DEST_VERIFY}, false, 1, true, "45", true, true},
        {PHASE_TEST, {DEST_RW_TEST}, false, 0, true, "25", true, true},
        {PHASE_TEST, {FORMAT_RW_TEST}, false, 0, true, "2", true, false},
        {PHASE_TEST, {NON_DEST_VERIFY, DEST_VERIFY}, false, 0, false, "4", false, false},
        {PHASE_TEST, {DEST_RW_TEST}, false, 0, false, "23", false, false},
        {PHASE_TEST, {FORMAT_RW_TEST}, false, 1, false, "23", false, false},
    };
    for (const Case& c : cases) {
        for (const TestKind kind : c.kinds) {
            EngineRig rig(machineWith(smallDrive({sectorDefect(2, 1, 5, pc::DefectKind::ECC)})));
            const std::uint16_t cylinder = 2;
            const std::uint8_t head = c.defective ? 1 : 0;
            Program& p = rig.p;
            ASSERT_TRUE(appendErrorTrack(p.engine, 3, 0));  // another track is always listed
            if (c.listed) {
                ASSERT_TRUE(appendErrorTrack(p.engine, cylinder, head));
            }
            const std::uint16_t countBefore = p.engine.run.errorTrackCount;
            p.engine.run.lastStatus = EARLIER_STATUS;
            rig.machine.disks().clearCalls();

            const bool appended = testTrack(p, kind, c.phase, c.verifyPass, cylinder, head);

            SCOPED_TRACE(::testing::Message() << phaseName(c.phase) << ", " << kindName(kind)
                                              << (c.listed ? ", listed" : ", not listed") << ", verifyPass "
                                              << c.verifyPass << (c.defective ? ", defective" : ", sound"));
            EXPECT_EQ(rig.trackCalls(), c.calls);
            EXPECT_EQ(appended, c.appended);
            EXPECT_EQ(p.engine.run.errorTrackCount, countBefore + (c.appended ? 1 : 0));
            EXPECT_EQ(findListedTrack(p.engine.errorTrackList, cylinder, head), c.listed || c.appended);
            EXPECT_EQ(rig.markedBad(cylinder, head), c.markedBad);
            EXPECT_EQ(rig.formattedAt(cylinder, head, 3), !c.markedBad);
            EXPECT_EQ(p.engine.run.lastStatus, c.appended ? 0x10 : EARLIER_STATUS);
            EXPECT_EQ(rig.text(8, 13, 2), c.appended ? "10" : "  ");
        }
    }
}

TEST(TestTrack, FailsATrackOnSurfaceErrorsOnly) {
    using enum pc::DefectKind;
    struct Case {
        pc::Defect defect;
        TestKind kind;
        std::string_view calls;
        std::uint8_t failingStatus;  // 0: the track counts as good
    };
    const Case cases[] = {
        {sectorDefect(1, 1, 9, CORRECTED), DEST_RW_TEST, "25", 0x11},  // an ECC-corrected read fails
        {sectorDefect(1, 1, 9, AMNF), NON_DEST_VERIFY, "4", 0x02},
        {sectorDefect(1, 1, 9, IDNF), DEST_VERIFY, "45", 0x04},
        {sectorDefect(1, 1, 0, STATUS, 0x0B), NON_DEST_VERIFY, "4", 0x0B},
        {sectorDefect(1, 1, 0, STATUS, 0xBB), DEST_VERIFY, "45", 0xBB},
        {sectorDefect(1, pc::ALL_HEADS, 0, SEEK), NON_DEST_VERIFY, "4", 0x40},
        {sectorDefect(1, 1, 9, TIMEOUT), DEST_VERIFY, "4", 0},  // a time-out leaves the track good
        {sectorDefect(1, 1, 0, STATUS, 0x20), DEST_VERIFY, "4", 0},  // so does a controller failure
        {sectorDefect(1, 1, 0, STATUS, 0xAA), NON_DEST_VERIFY, "4", 0},
        {sectorDefect(1, 1, 0, STATUS, 0x01), DEST_RW_TEST, "2", 0},
        // A read that ends otherwise is not written back: the buffer does not hold the track.
        {sectorDefect(1, 1, 9, TIMEOUT), DEST_RW_TEST, "2", 0},
        {sectorDefect(1, 1, 0, STATUS, 0x20), FORMAT_RW_TEST, "2", 0},
    };
    for (const Case& c : cases) {
        EngineRig rig(machineWith(smallDrive({c.defect})));
        Program& p = rig.p;
        // The track's own data, and something else left in the buffer by an earlier track.
        const auto track = rig.machine.disk(0).data().subspan(*pc::sectorOffset({4, 2, 17}, 1, 1, 1), 17 * 512);
        for (std::size_t i = 0; i < track.size(); ++i) track[i] = static_cast<std::uint8_t>(i * 7 + 1);
        const std::vector<std::uint8_t> data(track.begin(), track.end());
        std::fill(p.engine.trackBuffer.begin(), p.engine.trackBuffer.end(), 0xEE);
        p.engine.run.lastStatus = EARLIER_STATUS;

        const bool appended = testTrack(p, c.kind, PHASE_TEST, 0, 1, 1);

        SCOPED_TRACE(::testing::Message() << kindName(c.kind) << ", defect " << pc::defectKindName(c.defect.kind)
                                          << " status " << int{c.defect.status});
        EXPECT_EQ(rig.trackCalls(), c.calls);
        EXPECT_EQ(appended, c.failingStatus != 0);
        EXPECT_EQ(p.engine.run.lastStatus, c.failingStatus != 0 ? c.failingStatus : EARLIER_STATUS);
        if (c.failingStatus == 0 || c.kind == NON_DEST_VERIFY) {
            EXPECT_TRUE(std::equal(track.begin(), track.end(), data.begin())) << "the track's data changed";
        }
    }
}

TEST(TestTrack, TransfersNoMoreSectorsThanATrackHolds) {
    struct Case {
        std::uint16_t sectorsPerTrack;
        std::uint8_t transferred;
    };
    for (const Case c : {Case{17, 17}, Case{16, 16}, Case{18, 17}, Case{300, 17}, Case{256, 17}, Case{0, 17}}) {
        EngineRig rig;
        rig.p.drive.parameters.setSectorsPerTrack(c.sectorsPerTrack);
        EXPECT_FALSE(testTrack(rig.p, DEST_RW_TEST, PHASE_TEST, 0, 0, 0));
        EXPECT_FALSE(testTrack(rig.p, NON_DEST_VERIFY, PHASE_TEST, 0, 0, 1));
        const pc::DiskCallLog& calls = rig.machine.disks().calls();
        ASSERT_EQ(calls.size(), 3u);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].count, c.transferred) << "sectorsPerTrack " << c.sectorsPerTrack << ", call " << i;
        }
    }
}

}  // namespace
}  // namespace korvel::testing
