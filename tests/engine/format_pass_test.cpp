// Format passes and marking passes: every track of the area formatted with the interleave, the
// BIOS's retries allowed only while the pass runs, a failing track ending the pass, and listed
// tracks formatted with all their sectors flagged bad.
#include "engine/format_pass.h"
#include "engine/status_fields.h"

#include <gtest/gtest.h>

#include "drive/parameter_tables.h"
#include "engine/engine_rig.h"

namespace korvel::testing {
namespace {

// A track with this defect refuses to be formatted; the tests below see the failure as status CC.
pc::Defect noFormat(std::uint16_t cylinder, std::uint8_t head) {
    pc::Defect defect;
    defect.cylinder = cylinder;
    defect.head = head;
    defect.kind = pc::DefectKind::NOFORMAT;
    return defect;
}

// The control byte in force at each format call, in call order, which shows the retry setting the
// drive really worked with.
std::vector<std::uint8_t> formatControlBytes(EngineRig& rig) {
    std::vector<std::uint8_t> bytes;
    const pc::DiskCallLog& calls = rig.machine.disks().calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].function == 0x05) bytes.push_back(calls[i].controlByte);
    }
    return bytes;
}

// The drive starts unformatted and both kinds of retry are disabled in the parameters, so the test
// can tell the pass's temporary settings from the ones it must put back.
TEST(FormatPass, FormatsTheAreaWithRetriesOnAndPutsTheSettingsBack) {
    EngineRig rig(machineWith(smallDrive({}, std::nullopt)));
    Program& p = rig.p;
    TestScreenProgress progress(p, p.engine.elapsedClock);
    p.drive.parameters.setStartCylinder(1);
    p.drive.parameters.setRetriesDisabled(1);
    p.drive.parameters.setEccRetriesDisabled(1);

    {
        // Inside a run the pass leaves the vectors where the run put them, its activations too.
        const ActiveTablesScope running(p);
        EXPECT_EQ(runFormatPass(p, p.engine.savedRetrySettings, progress, 4, 2), 0);
        EXPECT_EQ(p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), p.drive.activeTableAddress[0]);
        EXPECT_EQ(p.platform.memory.getVector(DRIVE_1_TABLE_VECTOR), p.drive.activeTableAddress[1]);
    }
    EXPECT_EQ(p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), p.drive.savedDiskVectors[0]);
    EXPECT_EQ(runFormatPass(p, p.engine.savedRetrySettings, progress, 4, 2), 0);
    // On its own the pass puts back the start-up tables it found.
    EXPECT_EQ(p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), p.drive.savedDiskVectors[0]);
    EXPECT_EQ(p.platform.memory.getVector(DRIVE_1_TABLE_VECTOR), p.drive.savedDiskVectors[1]);

    // Cylinder 0 lies before the start cylinder and must stay untouched.
    for (unsigned head = 0; head < 2; ++head) {
        EXPECT_TRUE(rig.unformatted(0, head)) << "head " << head;
        for (unsigned cylinder = 1; cylinder < 4; ++cylinder) {
            EXPECT_TRUE(rig.formattedAt(cylinder, head, 3)) << "cylinder " << cylinder << ", head " << head;
        }
    }
    // Two passes over 3 cylinders and 2 heads make 12 format calls, each with both disable bits
    // clear although the parameters ask for them.
    EXPECT_EQ(formatControlBytes(rig), std::vector<std::uint8_t>(12, 0x00));
    EXPECT_EQ(p.drive.parameters.retriesDisabled(), 1);
    EXPECT_EQ(p.drive.parameters.eccRetriesDisabled(), 1);
    // Both disable bits are back in the active table: 80h for the retries and 40h for the ECC
    // retries. With the ECC setting at 0, as in the next test, 80h alone remains.
    EXPECT_EQ(p.drive.activeTables[0].control(), 0xC0);
    // The format pass is counted from 0 and shown from 1, so 4 appears as 5; the verify number
    // appears as it was passed.
    EXPECT_EQ(rig.text(16, 47, 12), "5     2     ");
    EXPECT_EQ(rig.text(10, 25, 51), std::string(51, ' '));
}

TEST(FormatPass, StopsAtTheFirstTrackThatFailsWithTheSettingsBack) {
    // The third track, head fastest, cannot be formatted.
    EngineRig rig(machineWith(smallDrive({noFormat(1, 0)}, std::nullopt)));
    Program& p = rig.p;
    TestScreenProgress progress(p, p.engine.elapsedClock);
    p.drive.parameters.setRetriesDisabled(1);
    p.drive.parameters.setEccRetriesDisabled(0);

    EXPECT_EQ(runFormatPass(p, p.engine.savedRetrySettings, progress, 0, 0), disk_status::WRITE_FAULT);

    // The order is cylinder 0 head 0, cylinder 0 head 1, cylinder 1 head 0. The third call is the
    // failing one, and cylinder 1 head 1 is never tried.
    EXPECT_EQ(rig.trackCalls(), "555");
    EXPECT_TRUE(rig.formattedAt(0, 0, 3));
    EXPECT_TRUE(rig.formattedAt(0, 1, 3));
    EXPECT_TRUE(rig.unformatted(1, 0));
    EXPECT_TRUE(rig.unformatted(1, 1));
    // The failure path must restore the settings too, or later passes would run with retries the
    // user had switched off.
    EXPECT_EQ(p.drive.parameters.retriesDisabled(), 1);
    EXPECT_EQ(p.drive.parameters.eccRetriesDisabled(), 0);
    EXPECT_EQ(p.drive.activeTables[0].control(), 0x80);
}

TEST(FormatPass, AFormatErrorEndsTheRunWithItsMessage) {
    EngineRig rig(machineWith(smallDrive({noFormat(1, 0)}, std::nullopt)));
    // Head comes first here: this is cylinder 3, head 1, a track that a marking pass would format
    // if one ran.
    rig.setBadTracks({{1, 3}});
    EXPECT_TRUE(rig.performTest("F4 \"y\" RET SPACE"));

    EXPECT_EQ(rig.text(10, 10, 63), "FORMAT ERROR.  ABORTING AFTER RETRIES.  HIT ANY KEY TO CONTINUE");
    EXPECT_EQ(rig.attribute(10, 10), rig.alarm());
    EXPECT_EQ(rig.text(11, 10, 23), "THE ERROR CODE WAS : CC");
    EXPECT_EQ(rig.p.engine.run.lastStatus, 0xCC);
    // No marking pass after a format error.
    EXPECT_EQ(rig.trackCalls(), "555");
    EXPECT_TRUE(rig.unformatted(3, 1));
    // The SPACE was taken, so the message did wait for a key before the screen returned.
    EXPECT_TRUE(rig.machine.keys().exhausted());
}

TEST(FormatPass, TheMarkingPassFlagsAllSeventeenEntries) {
    struct Case {
        std::uint16_t sectorsPerTrack;
        std::vector<std::uint8_t> tableSectors;
        unsigned laidDown;
    };
    // At interleave 3 each next sector goes three places on, wrapping at the track's end and
    // taking the next free place. With 17 sectors, sector 6 is at position 15 and sector 7 at 18 -
    // 17 = 1. With 16, sector 7 is at 18 - 16 = 2 and sector 12 at 17 - 16 = 1; the seventeenth
    // entry is left over and holds 0.
    const Case cases[] = {
        {17, {1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}, 17},
        {16, {1, 12, 7, 2, 13, 8, 3, 14, 9, 4, 15, 10, 5, 16, 11, 6, 0}, 16},
        // A parameter file may hold 0, which no AT drive has: the format lays down the AT's 17.
        {0, {1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}, 17},
    };
    for (const Case& c : cases) {
        EngineRig rig(machineWith(smallDrive({}, std::nullopt)));
        Program& p = rig.p;
        // The rig has already built its table for 17 sectors, so the 16-sector order appears only
        // if the run builds the table again.
        p.drive.parameters.setSectorsPerTrack(c.sectorsPerTrack);
        p.drive.parameters.setFormatCount(5);
        rig.setBadTracks({{1, 2}, {0, 3}});
        EXPECT_TRUE(rig.performTest("F4 \"y\" RET"));

        SCOPED_TRACE(::testing::Message() << "sectorsPerTrack " << c.sectorsPerTrack);
        // One format pass whatever formatCount says, then the two listed tracks marked with a
        // table of all seventeen entries flagged bad; the pass's own table stays good.
        EXPECT_EQ(rig.trackCalls(), "55555555" "55");
        const auto& tables = rig.disk.formatTables;
        // Eight calls for 4 cylinders and 2 heads, then one for each listed track, so calls 8 and
        // 9 are the marking ones.
        ASSERT_EQ(tables.size(), 10u);
        for (std::size_t call = 8; call < 10; ++call) {
            // Seventeen pairs of flag and sector number. The size is asserted because the loop
            // below indexes by it.
            ASSERT_EQ(tables[call].size(), 34u);
            for (std::size_t entry = 0; entry < 17; ++entry) {
                EXPECT_EQ(tables[call][2 * entry], 0x80) << "call " << call << ", entry " << entry;
                EXPECT_EQ(tables[call][2 * entry + 1], c.tableSectors[entry]) << "call " << call << ", entry " << entry;
            }
        }
        // A flag left set here would make the next format pass mark good tracks bad.
        for (std::size_t entry = 0; entry < 17; ++entry) {
            EXPECT_EQ(p.drive.formatSectorTable.flag(entry), 0x00) << "entry " << entry;
        }
        // Cylinder comes first in these pairs, the reverse of the order given to setBadTracks.
        for (const auto& [cylinder, head] : {std::pair{2u, 1u}, std::pair{3u, 0u}}) {
            const pc::TrackFormat& track = rig.machine.track(0, cylinder, head);
            // With 16 sectors the table still has seventeen flagged entries, but the last one is
            // not laid down.
            ASSERT_EQ(track.sectorCount(), c.laidDown);
            for (unsigned position = 0; position < track.sectorCount(); ++position) {
                EXPECT_TRUE(track.id(position).bad()) << "cylinder " << cylinder << ", position " << position;
                EXPECT_EQ(track.id(position).sector, c.tableSectors[position]);
            }
        }
        // The other head of a marked cylinder is not listed and must stay good.
        EXPECT_FALSE(rig.machine.track(0, 2, 0).id(0).bad());
    }
}

TEST(FormatPass, FormatDriveFormatsOnceShowsNoEstimateAndLeavesTheClock) {
    // The drive starts at interleave 5 while the parameters say 3, so finding 3 afterwards proves
    // that every track was formatted again.
    EngineRig rig(machineWith(smallDrive({}, 5)));
    rig.p.drive.parameters.setFormatCount(5);
    rig.p.drive.parameters.setVerifiesPerFormat(4);
    EXPECT_TRUE(rig.performTest("F4 \"Y\" RET"));
    for (unsigned cylinder = 0; cylinder < 4; ++cylinder) {
        EXPECT_TRUE(rig.formattedAt(cylinder, 0, 3));
        EXPECT_TRUE(rig.formattedAt(cylinder, 1, 3));
    }
    EXPECT_EQ(rig.trackCalls(), "55555555");
    EXPECT_EQ(rig.text(18, 0, 80), std::string(80, ' '));
    // Row 19 is where the timed kinds of run show their elapsed time.
    EXPECT_EQ(rig.text(19, 0, 80), std::string(80, ' '));
    // The hundredths are the proof: zeroing the clock and putting the time back would have left
    // 10:20:30.00, as it does after the timed runs.
    EXPECT_EQ(rig.dosTime(), (DosTime{10, 20, 30, 40}));
    // The counters stay at 1 and 1 whatever the 5 formats and 4 verifies set above.
    EXPECT_EQ(rig.text(16, 47, 12), "1     1     ");
}

}  // namespace
}  // namespace korvel::testing
