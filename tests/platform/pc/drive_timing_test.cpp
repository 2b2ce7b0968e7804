// The period drive in time, through interrupt 13h on a machine whose clock the test holds: where
// the spindle stands, missed sectors at a tight interleave, seeks by distance, verify without
// transfer, formats and recalibrates, and the DOS time of day moving on with the drive's work.
#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

namespace korvel {
namespace {

constexpr std::uint8_t DRIVE0 = 0x80;
constexpr double REVOLUTION = 1e6 / 60;  // microseconds at 3600 rpm

// AT type 1's geometry (306 cylinders, 4 heads, unless `cylinders` says otherwise), formatted at
// `interleave`, with a drive model.
struct TimedDrive {
    TestMachine machine;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(17 * 512);

    explicit TimedDrive(unsigned interleave, pc::DriveTimingParameters timing = {}, std::uint16_t cylinders = 306)
        : machine(options(interleave, timing, cylinders)) {}

    static TestMachineOptions options(unsigned interleave, pc::DriveTimingParameters timing, std::uint16_t cylinders) {
        TestMachineOptions options;
        options.drives[0] = TestDrive{{cylinders, 4, 17}, 1, interleave, {}, true, timing};
        return options;
    }
    // Moves the machine's time to `at` microseconds, where the spindle stands at at mod 16666.67.
    void waitUntil(std::uint64_t at) { machine.clock().busyUntil(at); }
    // The microseconds a call takes.
    template <typename Call>
    std::uint64_t timeOf(Call call) {
        const std::uint64_t before = machine.clock().now();
        EXPECT_EQ(call(machine.platform().disk), disk_status::OK);
        return machine.clock().now() - before;
    }
    std::uint64_t verify(unsigned cylinder, unsigned head, unsigned sector, unsigned count) {
        return timeOf([&](FixedDiskService& disk) {
            return disk.verifySectors(DRIVE0, DiskAddress::of(cylinder, head, sector), count);
        });
    }
    std::uint64_t read(unsigned cylinder, unsigned head) {
        return timeOf([&](FixedDiskService& disk) { return disk.readSectors(DRIVE0, DiskAddress::of(cylinder, head), 17, buffer); });
    }
    std::uint64_t seek(unsigned cylinder, unsigned head) {
        return timeOf([&](FixedDiskService& disk) { return disk.seek(DRIVE0, DiskAddress::of(cylinder, head)); });
    }
};

TEST(DriveTiming, WhereTheSpindleStandsDecidesTheWaitForASector) {
    // Interleave 1: sector s passes from slot s - 1 after the index. Each case starts a one-sector
    // verify at a point of the revolution; the command's own 200 us come first.
    struct Case {
        const char* name;
        std::uint64_t start;
        unsigned sector;
        std::uint64_t microseconds;
    };
    const Case cases[] = {
        // 50000 us is three whole revolutions: the index.
        {"sector 2 right after the index: its slot comes at 980 us", 50000, 2, 1961},
        {"sector 17: the last slot of the revolution", 50000, 17, 16667},
        {"sector 1 just passed while the command ran: a whole revolution", 50000, 1, 17648},
        {"sector 1 still to come when the command ends", 50000 - 300, 1, 1281},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimedDrive drive(1);
        drive.waitUntil(c.start);
        EXPECT_EQ(drive.verify(0, 0, c.sector, 1), c.microseconds);
    }
}

TEST(DriveTiming, AnInterleaveTooTightForTheMachineMissesEachNextSectorAndWaitsARevolution) {
    // A whole-track read once the heads are on the track, in revolutions: the period controller
    // (300 us a sector through the CPU) keeps up from interleave 2; one set too slow for it
    // (2.5 ms a sector) misses every next sector until the interleave leaves it three slots.
    struct Case {
        const char* name;
        unsigned interleave;
        std::uint32_t sectorTransfer;
        double fewest, most;
    };
    const Case cases[] = {
        {"1:1, period controller", 1, 300, 16.9, 17.2},
        {"2:1, period controller", 2, 300, 1.9, 2.1},
        {"3:1, period controller", 3, 300, 2.8, 3.1},
        {"2:1, slow controller", 2, 2500, 17.5, 18.5},
        {"3:1, slow controller", 3, 2500, 18.5, 19.5},
        {"4:1, slow controller", 4, 2500, 3.8, 4.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::DriveTimingParameters timing;
        timing.sectorTransfer = c.sectorTransfer;
        TimedDrive drive(c.interleave, timing);
        drive.waitUntil(49700);  // the command ends 0.1 ms before the index, as sector 1 comes
        const double revolutions = static_cast<double>(drive.read(0, 0)) / REVOLUTION;
        EXPECT_GE(revolutions, c.fewest);
        EXPECT_LE(revolutions, c.most);
    }
}

TEST(DriveTiming, AVerifyMovesNothingThroughTheCpuSoItKeepsUpAtOneToOne) {
    TimedDrive drive(1);
    // The command and the 0.1 ms to the index, then seventeen slots in a row: one revolution,
    // where a read at 1:1 misses each next sector.
    drive.waitUntil(49700);
    EXPECT_EQ(drive.verify(0, 0, 1, 17), 16967u);
    drive.waitUntil(99700);
    EXPECT_GT(static_cast<double>(drive.read(0, 0)), 16 * REVOLUTION);
}

TEST(DriveTiming, SeeksTakeTheProfileOfTheirDistanceAndTheSettleHeadSwitchesTheirOwnTime) {
    // Command 200 us; track-to-track 10 ms, average 50 ms at a third of the 305-cylinder stroke,
    // full stroke 135 ms, each with 15 ms of settle; a head switch 2.2 ms.
    struct Step {
        const char* name;
        unsigned cylinder, head;
        std::uint64_t microseconds;
    };
    const Step steps[] = {
        {"one cylinder", 1, 0, 200 + 10000 + 15000},
        {"another head on the same cylinder", 1, 3, 200 + 2200},
        {"the same head: no motion", 1, 3, 200},
        {"a third of the stroke", 102, 0, 200 + 50000 + 15000},
        {"halfway from there to the full stroke", 305, 0, 200 + 92500 + 15000},
        {"the full stroke", 0, 0, 200 + 135000 + 15000},
        {"to the last cylinder, as parking does", 305, 0, 200 + 135000 + 15000},
    };
    TimedDrive drive(3);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(drive.seek(step.cylinder, step.head), step.microseconds);
    }
    // Recalibrate steps back to cylinder 0: the full stroke again.
    EXPECT_EQ(drive.timeOf([](FixedDiskService& disk) { return disk.recalibrate(DRIVE0); }), 200u + 135000 + 15000);
}

TEST(DriveTiming, AOneCylinderStepTakesTheTrackToTrackTimeOnADriveOfAnySize) {
    // On a stroke of a few cylinders a third of it is one cylinder: the step still costs the
    // track-to-track time (10 ms and 15 ms of settle), never the average seek.
    for (const unsigned cylinders : {2u, 3u, 4u, 5u, 6u, 7u, 306u, 1024u}) {
        EXPECT_EQ(pc::DriveTiming({}, cylinders).seekNanoseconds(1), 25'000'000u) << cylinders << " cylinders";
    }
    // A 4-cylinder drive through interrupt 13h: one step out and back, then the full stroke.
    struct Step {
        const char* name;
        unsigned cylinder;
        std::uint64_t microseconds;
    };
    const Step steps[] = {
        {"one cylinder out", 1, 200 + 10000 + 15000},
        {"one cylinder back", 0, 200 + 10000 + 15000},
        {"two cylinders: halfway from the average to the full stroke", 2, 200 + 92500 + 15000},
        {"one cylinder to the last", 3, 200 + 10000 + 15000},
        {"the full stroke", 0, 200 + 135000 + 15000},
        {"the full stroke, as parking does", 3, 200 + 135000 + 15000},
    };
    TimedDrive drive(3, {}, 4);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(drive.seek(step.cylinder, 0), step.microseconds);
    }
}

TEST(DriveTiming, AFormatWaitsForTheIndexAndTakesItsRevolutions) {
    TimedDrive drive(3);
    std::array<std::uint8_t, 34> table{};
    for (std::uint8_t s = 0; s < 17; ++s) table[2 * s + 1] = static_cast<std::uint8_t>(s + 1);
    drive.waitUntil(50000);
    // The command and the table through the CPU (500 us), the rest of the revolution to the
    // index, then five revolutions.
    const std::uint64_t took = drive.timeOf([&](FixedDiskService& disk) { return disk.formatTrack(DRIVE0, DiskAddress::of(0, 0), 3, table); });
    EXPECT_NEAR(static_cast<double>(took), 6 * REVOLUTION, 1.0);
}

TEST(DriveTiming, TheDosTimeOfDayMovesOnByTheDrivesWork) {
    TimedDrive drive(3);
    drive.machine.clock().set(DosDate{1991, 5, 6, 1}, 0);
    DosService& dos = drive.machine.platform().dos;
    EXPECT_EQ(dos.getTime(), (DosTime{0, 0, 0, 0}));
    // Ten full strokes there and back: ten times 150.2 ms.
    for (unsigned i = 0; i < 5; ++i) {
        drive.seek(305, 0);
        drive.seek(0, 0);
    }
    EXPECT_EQ(dos.getTime(), (DosTime{0, 0, 1, 50}));
    EXPECT_EQ(dos.getDate().day, 6);
}

}  // namespace
}  // namespace korvel
