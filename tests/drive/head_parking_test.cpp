// Parking the heads by each drive's start-up geometry, observed through the seeks the controller
// received and the tables the vectors pointed at meanwhile.
#include <gtest/gtest.h>

#include "data/drive_switch.h"
#include "drive/drive_rig.h"
#include "drive/head_parking.h"
#include "drive/parameter_items.h"

namespace korvel::testing {
namespace {

// Equality covers all three fields, so comparing two lists also checks the order of the seeks.
struct Seek {
    std::uint8_t drive;
    std::uint16_t cylinder;
    std::uint8_t head;
    friend bool operator==(const Seek&, const Seek&) = default;
};

// Used in failure messages. The bytes are widened to unsigned because a stream would print them as
// characters; drive 0x81, cylinder 305, head 3 reads "81 c305 h3".
std::ostream& operator<<(std::ostream& out, const Seek& seek) {
    return out << std::hex << unsigned{seek.drive} << std::dec << " c" << seek.cylinder << " h" << unsigned{seek.head};
}

std::vector<Seek> seeks(DriveRig& rig) {
    std::vector<Seek> found;
    for (const pc::DiskCall& call : rig.calls(pc::disk_function::SEEK)) found.push_back({call.drive, call.cylinder, call.head});
    return found;
}

// Expected seeks run from the highest head down to 0: four heads on cylinder 305 give heads 3, 2,
// 1, 0. The test before the decrement ends the unsigned loop safely at 0, and no heads give an
// empty list.
std::vector<Seek> parked(std::uint8_t drive, std::uint16_t cylinder, unsigned heads) {
    std::vector<Seek> expected;
    for (unsigned h = heads; h-- > 0;) expected.push_back({drive, cylinder, static_cast<std::uint8_t>(h)});
    return expected;
}

std::vector<Seek> operator+(std::vector<Seek> a, const std::vector<Seek>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Looks at calls of every function, so a reset or initialise of the drive counts as well as a
// seek.
bool touches(DriveRig& rig, std::uint8_t drive) {
    const pc::DiskCallLog& log = rig.tm.disks().calls();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].drive == drive) return true;
    return false;
}

TEST(ParkHeads, OneDriveParksOnlyDrive80h) {
    TestMachineOptions options;
    options.drives[0] = testDrive(306, 4, 1);
    DriveRig rig(rigOptions(options));
    rig.start();
    applyParameterValue(rig.p, 11, 600);  // the landing zone plays no part
    const auto table1 = rig.activeTable(1);
    rig.clearCalls();

    parkHeads(rig.p, rig.p.core.fixedDriveCount);
    EXPECT_EQ(seeks(rig), parked(0x80, 305, 4));
    EXPECT_FALSE(touches(rig, 0x81));
    EXPECT_EQ(rig.activeTable(1), table1);
    // The wrapper noted both vectors at each seek; they must be on the active tables then and back
    // on the start-up tables once parking ends.
    for (const auto& vectors : rig.disk.vectorsAtSeek) EXPECT_EQ(vectors, rig.activeAddress);
    EXPECT_TRUE(rig.vectorsOnStartupTables());
}

TEST(ParkHeads, TwoDrivesWithDriveOneCurrentParkBothAndKeepDriveOne) {
    DriveRig rig(rigOptions(twoDrives(2, 1)));
    rig.start();
    switchCurrentDrive(rig.p);        // drive 1 current
    applyParameterValue(rig.p, 9, 250);   // its screen values: 250 cylinders
    applyParameterValue(rig.p, 10, 3);    // and 3 heads
    rig.clearCalls();

    parkHeads(rig.p, rig.p.core.fixedDriveCount);
    // Drive 0 has 615 cylinders and drive 1 has 306, so their last ones are 614 and 305. The 250
    // cylinders and 3 heads set for drive 1 must not matter here.
    EXPECT_EQ(seeks(rig), parked(0x80, 614, 4) + parked(0x81, 305, 4));
    for (const auto& vectors : rig.disk.vectorsAtSeek) EXPECT_EQ(vectors, rig.activeAddress);
    EXPECT_TRUE(rig.vectorsOnStartupTables());
    // Drive 1 is current again with its screen values made active; drive 0 keeps its parking values.
    const auto initialised = rig.calls(pc::disk_function::INITIALISE);
    ASSERT_FALSE(initialised.empty());
    EXPECT_EQ(initialised.back().drive, 0x81);
    // The table starts with the cylinder count, low byte first: 250 is FA 00 and 615 is 67 02.
    EXPECT_EQ(rig.activeTable(1)[0] | (rig.activeTable(1)[1] << 8), 250);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(1).heads, 3);
    EXPECT_EQ(rig.activeTable(0)[0] | (rig.activeTable(0)[1] << 8), 615);
    rig.clearCalls();
    applyParameterValue(rig.p, 10, 2);  // the screen still works on drive 1
    EXPECT_EQ(rig.calls(pc::disk_function::INITIALISE).back().drive, 0x81);
}

TEST(ParkHeads, AChangedTypeStillParksByTheStartupGeometry) {
    DriveRig rig(rigOptions(twoDrives(2, 1)));
    rig.start();
    applyParameterValue(rig.p, 13, 4);  // drive 0 now type 4: 940 cylinders, 8 heads
    rig.clearCalls();
    parkHeads(rig.p, rig.p.core.fixedDriveCount);
    // The new type would give cylinder 939 and eight heads; the expected seeks still use 614 and
    // four.
    EXPECT_EQ(seeks(rig), parked(0x80, 614, 4) + parked(0x81, 305, 4));
}

struct GeometryCase {
    std::uint16_t cylinders;
    std::uint8_t heads;
    std::vector<Seek> drive1Seeks;
};

TEST(ParkHeads, GeometriesWithoutATrackOrBeyondTheSeekRange) {
    // A drive without cylinders or heads has nowhere to seek. 1500 cylinders would end at 1499,
    // which is held to 1023, the highest cylinder interrupt 13h can address; 1024 reaches 1023
    // exactly.
    for (const GeometryCase& c : {GeometryCase{0, 4, {}}, GeometryCase{306, 0, {}}, GeometryCase{0, 0, {}},
                                  GeometryCase{1500, 2, parked(0x81, 1023, 2)}, GeometryCase{1024, 1, parked(0x81, 1023, 1)}}) {
        SCOPED_TRACE(::testing::Message() << "drive 1 type entry " << c.cylinders << " x " << unsigned{c.heads});
        // The type byte puts drive 0 on type 1 and drive 1 on type 2, so element 1 of the table,
        // changed below, belongs to drive 1 alone.
        DriveRig rig(rigOptions(twoDrives(), 0x12));
        rig.testTypeTable[1].setCylinders(c.cylinders);
        rig.testTypeTable[1].setHeads(c.heads);
        // The vectors must be on the test table before start-up, which takes each drive's geometry
        // from there.
        rig.useTestTypeTable();
        rig.start();
        rig.clearCalls();
        parkHeads(rig.p, rig.p.core.fixedDriveCount);
        // Drive 0 keeps the unchanged type 1 entry of 101 cylinders and one head, hence a single
        // seek to cylinder 100.
        EXPECT_EQ(seeks(rig), parked(0x80, 100, 1) + c.drive1Seeks);
        if (c.drive1Seeks.empty()) {
            EXPECT_FALSE(touches(rig, 0x81)) << "a drive with no track to park on is left alone";
        }
    }
}

}  // namespace
}  // namespace korvel::testing
