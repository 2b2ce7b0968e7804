// The working parameters, the program's own parameter tables and the BIOS vectors, observed
// through the emulated machine: the table bytes where the vectors point, the controller's
// programmed geometry, and the interrupt 13h calls.
#include <gtest/gtest.h>

#include "data/drive_switch.h"
#include "drive/drive_control.h"
#include "drive/drive_parameters.h"
#include "drive/drive_rig.h"
#include "drive/parameter_items.h"
#include "drive/parameter_screen.h"
#include "drive/parameter_tables.h"
#include "platform/pc/memory_map.h"

namespace korvel::testing {
namespace {

using Table = std::array<std::uint8_t, 16>;

std::uint16_t word(const Table& table, std::size_t offset) {
    return static_cast<std::uint16_t>(table[offset] | (table[offset + 1] << 8));
}

// The fields an active table takes from a test drive-type entry of type t (see DriveRig).
void expectTableOfType(const Table& table, unsigned t) {
    EXPECT_EQ(word(table, 0), 100 + t);
    EXPECT_EQ(table[2], t);
    EXPECT_EQ(word(table, 5), 200 + t);
    EXPECT_EQ(word(table, 12), 300 + t);
    EXPECT_EQ(table[14], t + 2);
}

struct CmosCase {
    std::uint8_t cmos;
    unsigned drive0Type;
    unsigned drive1Type;
};

TEST(DriveTypes, CmosNibblesChooseTheEntriesOfBothDrives) {
    for (const CmosCase& c : {CmosCase{0x00, 1, 1}, CmosCase{0x2F, 2, 15}, CmosCase{0xF0, 15, 1},
                              CmosCase{0x9A, 9, 10}, CmosCase{0x11, 1, 1}}) {
        SCOPED_TRACE(::testing::Message() << "CMOS 12h = " << std::hex << unsigned{c.cmos});
        DriveRig rig(rigOptions(twoDrives(), c.cmos));
        rig.useTestTypeTable();
        rig.start();
        // Drive 0's values from its type, made active; F14 shows the type.
        expectTableOfType(rig.activeTable(0), c.drive0Type);
        EXPECT_EQ(rig.tm.disks().controllerGeometry(0).heads, c.drive0Type);
        showParameterValues(rig.p, rig.p.drive, ParameterRows::ALL);
        EXPECT_EQ(rig.shown(17, 38), std::to_string(c.drive0Type));
        EXPECT_EQ(rig.shown(13, 35), std::to_string(100 + c.drive0Type));
        // Drive 1 reads its own type's entry from the same table.
        switchCurrentDrive(rig.p);
        expectTableOfType(rig.activeTable(1), c.drive1Type);
        EXPECT_EQ(rig.shown(17, 38), std::to_string(c.drive1Type));
    }
}

TEST(DriveTypes, TheMachinesOwnDriveTypeTable) {
    DriveRig rig;  // one drive of AT type 2: 615 cylinders, 4 heads, precompensation 300
    EXPECT_EQ(rig.vector(DRIVE_0_TABLE_VECTOR), pc::driveTypeEntry(2));
    rig.start();
    const Table table = rig.activeTable(0);
    EXPECT_EQ(word(table, 0), 615);
    EXPECT_EQ(table[2], 4);
    EXPECT_EQ(word(table, 5), 300);
    EXPECT_EQ(word(table, 12), 615);
    EXPECT_EQ(table[14], 17);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 17, 4}));
    // Start-up leaves retries disabled, and ECC retries as before start-up (disabled).
    EXPECT_EQ(table[8], 0xC0);
    EXPECT_EQ(rig.p.core.fixedDriveCount, 1);
}

struct ControlCase {
    std::uint16_t heads;
    std::uint8_t retriesDisabled;
    std::uint8_t eccRetriesDisabled;
    std::uint8_t control;
};

TEST(ActiveTable, ControlByteFromHeadsAndTheTwoFlags) {
    for (const ControlCase& c : {ControlCase{8, 0, 0, 0x00}, ControlCase{9, 0, 0, 0x08}, ControlCase{4, 1, 0, 0x80},
                                 ControlCase{4, 0, 1, 0x40}, ControlCase{4, 0, 0, 0x00}, ControlCase{16, 1, 1, 0xC8},
                                 ControlCase{4, 2, 7, 0xC0}}) {
        SCOPED_TRACE(::testing::Message() << "heads " << c.heads << " retries off " << int{c.retriesDisabled}
                                        << " ECC retries off " << int{c.eccRetriesDisabled});
        DriveRig rig;
        rig.start();
        DriveParameters& parameters = rig.p.drive.parameters;
        parameters.setHeads(c.heads);
        parameters.setRetriesDisabled(c.retriesDisabled);
        parameters.setEccRetriesDisabled(c.eccRetriesDisabled);
        makeParametersActive(rig.p);
        EXPECT_EQ(rig.activeTable(0)[8], c.control);
        EXPECT_EQ(rig.tm.disks().controllerGeometry(0).heads, c.heads);
    }
}

TEST(ActiveTable, RomFieldsTheProgramSetsItselfNeverReachIt) {
    DriveRig rig(rigOptions(0x10));
    rig.testTypeTable[0].setControl(0xFF);  // every control bit set, the wedge switch 3
    rig.useTestTypeTable();
    rig.initialise();
    // Until the first activation the active tables are copies of the tables found at start-up.
    EXPECT_EQ(rig.activeTable(0), rig.testTypeTable[0].bytes);
    EXPECT_TRUE(rig.vectorsOnActiveTables());

    loadStartupParameters(rig.p);
    rig.endTakeOver();
    const Table table = rig.activeTable(0);
    EXPECT_EQ(word(table, 3), 0) << "reduced-write-current cylinder";
    EXPECT_EQ(table[8], 0xC0) << "bits 0-5 cleared, 6 and 7 from the two flags";
    EXPECT_EQ(table[7], 0x0B) << "ECC burst length";
    EXPECT_EQ(table[9], 0x55);
    EXPECT_EQ(table[10], 0x66);
    EXPECT_EQ(table[11], 0x77);
    EXPECT_EQ(table[15], 0x99);
    // The wedge switch is shown from bits 4-5, as the ROM value and the active value.
    showParameterValues(rig.p, rig.p.drive, ParameterRows::ALL);
    EXPECT_EQ(rig.shown(8, 46), "3");
    EXPECT_EQ(rig.shown(8, 63), "3");
}

TEST(ActiveTable, DriveOneWritesOnlyTheSecondTableAndInitialises81h) {
    DriveRig rig(rigOptions(twoDrives()));
    rig.start();
    const Table before0 = rig.activeTable(0);
    DriveParameters& parameters = rig.p.drive.parameters;
    parameters.setCurrentDrive(1);
    parameters.setCylinders(500);
    parameters.setHeads(6);
    makeParametersActive(rig.p);

    EXPECT_EQ(rig.activeTable(0), before0);
    EXPECT_EQ(word(rig.activeTable(1), 0), 500);
    EXPECT_EQ(rig.activeTable(1)[2], 6);
    const auto initialised = rig.calls(pc::disk_function::INITIALISE);
    ASSERT_EQ(initialised.size(), 1u);
    EXPECT_EQ(initialised[0].drive, 0x81);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(1).heads, 6);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0).heads, 4);
}

TEST(Vectors, OnTheActiveTablesOnlyAroundDriveOperations) {
    DriveRig rig;
    rig.initialise();
    EXPECT_EQ(rig.startupVector[0], pc::driveTypeEntry(2));
    EXPECT_TRUE(rig.vectorsOnActiveTables()) << "from initialisation to the end of the take-over";
    loadStartupParameters(rig.p);
    EXPECT_TRUE(rig.vectorsOnActiveTables()) << "drive 0's first activation is inside the take-over";
    rig.endTakeOver();
    EXPECT_TRUE(rig.vectorsOnStartupTables());

    // makeParametersActive: the BIOS programs the drive from the active table, then the vectors go back.
    rig.p.drive.parameters.setHeads(7);
    makeParametersActive(rig.p);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0).heads, 7);
    EXPECT_TRUE(rig.vectorsOnStartupTables());

    // resetDrive: its seeks and its verify see the active table with retries on, ECC retries as set.
    rig.p.drive.parameters.setHeads(4);
    rig.p.drive.parameters.setEccRetriesDisabled(1);
    rig.clearCalls();
    resetDrive(rig.p);
    const auto verified = rig.calls(pc::disk_function::VERIFY);
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_EQ(verified[0].controlByte, 0x40);
    ASSERT_FALSE(rig.disk.vectorsAtSeek.empty());
    for (const auto& vectors : rig.disk.vectorsAtSeek) EXPECT_EQ(vectors, rig.activeAddress);
    EXPECT_TRUE(rig.vectorsOnStartupTables());
    EXPECT_EQ(rig.activeTable(0)[8], 0xC0) << "retries disabled again after the reset";
}

TEST(ResetDrive, CallsInOrderAndRecalibratesTheOtherDrive) {
    struct Call {
        std::uint8_t function, drive;
        std::uint16_t head;
    };
    for (const std::uint8_t biosDrive : {std::uint8_t{0x80}, std::uint8_t{0x81}}) {
        SCOPED_TRACE(::testing::Message() << "biosDrive " << std::hex << unsigned{biosDrive});
        DriveRig rig;
        rig.start();
        rig.p.drive.biosDrive = biosDrive;
        resetDrive(rig.p);
        const std::uint8_t other = biosDrive ^ 1;
        const std::vector<Call> expected{{pc::disk_function::INITIALISE, 0x80, 0}, {pc::disk_function::SEEK, biosDrive, 3}, {pc::disk_function::SEEK, biosDrive, 2},
                                         {pc::disk_function::SEEK, biosDrive, 1},  {pc::disk_function::SEEK, biosDrive, 0}, {pc::disk_function::RESET, biosDrive, 0},
                                         {pc::disk_function::VERIFY, biosDrive, 0}, {pc::disk_function::RECALIBRATE, other, 0},
                                         {pc::disk_function::INITIALISE, 0x80, 0}};
        const pc::DiskCallLog& log = rig.tm.disks().calls();
        ASSERT_EQ(log.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(log[i].function, expected[i].function);
            EXPECT_EQ(log[i].drive, expected[i].drive);
            EXPECT_EQ(log[i].head, expected[i].head);
            EXPECT_EQ(log[i].cylinder, 0);
        }
        EXPECT_EQ(log[6].count, 17);
        EXPECT_EQ(log[6].sector, 1);
    }
}

struct SeekCase {
    std::uint16_t heads;
    std::vector<std::uint8_t> seekedHeads;
};

TEST(SeekHome, OneSeekToCylinderZeroPerHeadFromTheHighest) {
    std::vector<std::uint8_t> all256(256);
    for (unsigned h = 0; h < 256; ++h) all256[h] = static_cast<std::uint8_t>(255 - h);
    for (const SeekCase& c : {SeekCase{4, {3, 2, 1, 0}}, SeekCase{1, {0}}, SeekCase{0, {}}, SeekCase{300, all256}}) {
        SCOPED_TRACE(::testing::Message() << "heads " << c.heads);
        DriveRig rig;
        rig.start();
        rig.p.drive.parameters.setHeads(c.heads);
        rig.p.drive.biosDrive = 0x81;
        seekHome(rig.p);
        const auto seeks = rig.calls(pc::disk_function::SEEK);
        ASSERT_EQ(seeks.size(), c.seekedHeads.size());
        for (std::size_t i = 0; i < seeks.size(); ++i) {
            EXPECT_EQ(seeks[i].head, c.seekedHeads[i]);
            EXPECT_EQ(seeks[i].cylinder, 0);
            EXPECT_EQ(seeks[i].sector, 1);
            EXPECT_EQ(seeks[i].drive, 0x81);
        }
    }
}

TEST(RestoreSavedParameters, BringsBackDriveZeroAfterASwitchToDriveOne) {
    DriveRig rig(rigOptions(twoDrives(2, 1)));
    rig.start();
    applyParameterValue(rig.p, 13, 3);        // drive 0 to type 3: 615 cylinders, 6 heads
    switchCurrentDrive(rig.p);            // drive 1
    applyParameterValue(rig.p, 13, 5);        // its type 5: 940 cylinders, 6 heads
    applyParameterValue(rig.p, 9, 800);       // and 800 cylinders
    rig.clearCalls();

    restoreSavedParameters(rig.p);
    const Table table0 = rig.activeTable(0);
    EXPECT_EQ(word(table0, 0), 615);
    EXPECT_EQ(table0[2], 4);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0).heads, 4);
    showParameterValues(rig.p, rig.p.drive, ParameterRows::ALL);
    EXPECT_EQ(rig.tm.attribute(4, 30), rig.p.ui.colours.highlight) << "drive 0 current";
    EXPECT_EQ(rig.shown(17, 38), "2") << "drive 0's start-up type";
    EXPECT_EQ(rig.shown(12, 44), "0") << "starting cylinder";
    // biosDrive still names drive 1, as the drive switch left it.
    seekHome(rig.p);
    EXPECT_EQ(rig.calls(pc::disk_function::SEEK).back().drive, 0x81);
    // Drive 1 keeps the type the user gave it.
    switchCurrentDrive(rig.p);
    EXPECT_EQ(word(rig.activeTable(1), 0), 940);
    EXPECT_EQ(rig.activeTable(1)[2], 6);
    // Drive 0 has its start-up type again when it is loaded from its type.
    switchCurrentDrive(rig.p);
    EXPECT_EQ(rig.activeTable(0)[2], 4);
}

TEST(OutOfRange, ValuesFromAFileStayWithinTheTables) {
    DriveRig rig(rigOptions(twoDrives(), 0x21));
    rig.useTestTypeTable();
    rig.start();
    DriveParameters& parameters = rig.p.drive.parameters;

    // A drive number above 1 is drive 1, for the tables and for the BIOS drive number.
    parameters.setCurrentDrive(5);
    rig.clearCalls();
    makeParametersActive(rig.p);
    EXPECT_EQ(rig.calls(pc::disk_function::INITIALISE).at(0).drive, 0x81);
    selectBiosDrive(rig.p.drive);
    seekHome(rig.p);
    EXPECT_EQ(rig.calls(pc::disk_function::SEEK).at(0).drive, 0x81);

    // A drive type outside 1 to 15 reads the nearest entry of the table.
    parameters.setCurrentDrive(0);
    for (const auto& [type, read] : {std::pair{0u, 1u}, std::pair{16u, 15u}, std::pair{255u, 15u}}) {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        rig.p.drive.driveTypes.type[0] = static_cast<std::uint8_t>(type);
        loadRomParameters(rig.p);
        makeParametersActive(rig.p);
        expectTableOfType(rig.activeTable(0), read);
    }

    // More sectors per track than a track holds: the BIOS is given 17.
    parameters.setSectorsPerTrack(40);
    makeParametersActive(rig.p);
    EXPECT_EQ(rig.activeTable(0)[14], 17);
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0).sectorsPerTrack, 17);
}

}  // namespace
}  // namespace korvel::testing
