// Runs over drive parameters that a parameter file or a command can bring and the parameter
// screen refuses: every kind of run ends, keeps within its buffers and lists, and puts the drive
// settings and the BIOS vectors back.
#include "engine/perform_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/engine_rig.h"
#include "engine/error_track_list.h"

namespace korvel::testing {
namespace {

// Crosses each bad setting with each test kind, 14 settings by 5 kinds, and applies the same
// checks after each run, whatever the kind.
TEST(BadParameters, EveryKindOfRunEndsWithinItsBuffersAndLists) {
    struct Case {
        std::string_view what;
        // Applied over the rig's own parameters, so a case changes just the fields it sets.
        std::function<void(DriveParameters&)> set;
    };
    // The last two cylinder cases set the start alone: "equal to the start" is true only while the
    // rig's cylinder count is 4.
    const Case cases[] = {
        {"18 sectors per track", [](DriveParameters& d) { d.setSectorsPerTrack(18); }},
        {"0 sectors per track", [](DriveParameters& d) { d.setSectorsPerTrack(0); }},
        {"300 sectors per track", [](DriveParameters& d) { d.setSectorsPerTrack(300); }},
        {"interleave 0", [](DriveParameters& d) { d.setInterleave(0); }},
        {"interleave 17", [](DriveParameters& d) { d.setInterleave(17); }},
        {"interleave 40000", [](DriveParameters& d) { d.setInterleave(40000); }},
        {"0 heads", [](DriveParameters& d) { d.setHeads(0); }},
        {"17 heads", [](DriveParameters& d) { d.setHeads(17); }},
        {"300 heads", [](DriveParameters& d) { d.setHeads(300); }},
        {"1100 cylinders", [](DriveParameters& d) { d.setCylinders(1100); }},
        {"65535 cylinders from 65530", [](DriveParameters& d) { d.setCylinders(65535); d.setStartCylinder(65530); }},
        {"cylinders equal to the start", [](DriveParameters& d) { d.setStartCylinder(4); }},
        {"cylinders below the start", [](DriveParameters& d) { d.setStartCylinder(9); }},
        {"drive 2", [](DriveParameters& d) { d.setCurrentDrive(2); }},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind <= static_cast<int>(TestKind::FORMAT_RW_TEST); ++kind) {
            // A new rig for each run, so error tracks, vectors and logged calls from one run can't
            // reach the next.
            EngineRig rig;
            Program& p = rig.p;
            p.drive.parameters.setRetriesDisabled(1);
            c.set(p.drive.parameters);
            // Taken after the case is applied: the run must hand back the bad values themselves,
            // not corrected ones.
            const DriveParameters before = p.drive.parameters;
            rig.setBadTracks({{1, 2}});
            // Enough keys for every message that waits for one.
            EXPECT_TRUE(rig.performPresetTest(static_cast<TestKind>(kind), "SPACE SPACE SPACE"))
                << c.what << ", kind " << kind;
            SCOPED_TRACE(::testing::Message() << c.what << ", kind " << kind);
            EXPECT_EQ(p.drive.parameters.bytes, before.bytes);
            // The counter may go one past the limit, while the list itself, counted below, may
            // not.
            EXPECT_LE(p.engine.run.errorTrackCount, MAX_ERROR_TRACKS + 1);
            EXPECT_LE(countErrorTracks(p.engine.errorTrackList), MAX_ERROR_TRACKS);
            EXPECT_EQ(p.engine.run.phase, RunPhase::PHASE_TEST);
            EXPECT_EQ(p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), p.drive.savedDiskVectors[0]);
            const pc::DiskCallLog& calls = rig.machine.disks().calls();
            for (std::size_t i = 0; i < calls.size(); ++i) {
                // BIOS disk functions 02h to 04h read, write and verify sectors. Their count must
                // stay within 17 even when the parameters say 18 or 300; other functions, such as
                // format track (05h), are not held to this.
                if (calls[i].function >= 0x02 && calls[i].function <= 0x04) {
                    EXPECT_LE(calls[i].count, 17) << "call " << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvel::testing
