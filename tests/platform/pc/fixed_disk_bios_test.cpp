// The fixed-disk service through the platform interface: the statuses of the model, retries,
// the controller programmed from the table a vector points at, formats and where data lies.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "platform/pc/memory_map.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

using pc::Defect;
using pc::DefectKind;
namespace status = disk_status;

// BIOS numbers fixed disks from 80h, so 0x81 further down is the second drive and 0x00 is no fixed
// disk at all.
constexpr std::uint8_t DRIVE0 = 0x80;
// Cylinders 0 to 3, heads 0 and 1, sectors 1 to 17, which makes 4 * 2 * 17 = 136 sectors. Cylinder
// 4, head 2 and sector 18 are therefore the first addresses outside the drive, and the status
// cases use them as such.
constexpr pc::DiskGeometry SMALL{4, 2, 17};

// A machine with one small drive of CMOS type 1, formatted at interleave 1.
TestMachineOptions smallDrive(pc::DefectList defects = {}) {
    TestMachineOptions options;
    // Only drive 0 is set. The fifth value is true for a drive that answers; the test of missing
    // drives sets it to false to get TIME_OUT.
    options.drives[0] = TestDrive{SMALL, 1, 1, std::move(defects), true, {}};
    return options;
}

// Points vector 41h at a table of the program's own, with this control byte, heads and sectors.
struct ProgramTable {
    // The machine reads this array in place: tests change it after construction and expect the
    // service to see the new value. It must therefore outlive the calls that follow and must not
    // move. Byte 8 is the control byte and byte 14 the sectors per track.
    std::array<std::uint8_t, 16> bytes;
    // Constructing the table only redirects the vector. The controller takes heads and sectors
    // from it at the next initialiseDrive or reset, while the control byte and precompensation are
    // read with each call.
    ProgramTable(TestMachine& machine, std::uint8_t control, std::uint8_t heads = 4, std::uint8_t sectors = 17,
                 std::uint16_t precompensation = 0xFFFF, std::uint8_t vector = DRIVE_0_TABLE_VECTOR)
        : bytes(pc::driveTypeTableBytes({306, heads, precompensation, 305, control, sectors})) {
        machine.platform().memory.setVector(vector, machine.platform().memory.mapProgramData(bytes));
    }
};

// Packs the pairs as a format call expects them: entry i has its flag at byte 2 * i and its sector
// number at 2 * i + 1. The array has room for 17 pairs, so the list must not be longer; entries
// not given stay zero.
std::array<std::uint8_t, 34> formatTable(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> entries) {
    std::array<std::uint8_t, 34> table{};
    std::size_t i = 0;
    for (const auto& [flag, sector] : entries) {
        table[2 * i] = flag;
        table[2 * i + 1] = sector;
        ++i;
    }
    return table;
}

// Numbers the slots in rising order, with the same flag in each entry. Sector 1 lands in bytes 0
// and 1, sector 17 in bytes 32 and 33.
std::array<std::uint8_t, 34> inOrder(std::uint8_t flag = 0) {
    std::array<std::uint8_t, 34> table{};
    for (std::uint8_t s = 1; s <= 17; ++s) {
        table[2 * (s - 1)] = flag;
        table[2 * (s - 1) + 1] = s;
    }
    return table;
}

// Runs one BIOS call per condition and compares its status twice, as returned and as logged.
TEST(FixedDiskStatus, EachConditionGivesItsStatus) {
    // One whole track, 17 * 512 = 8704 bytes. The closures below refer to it rather than copy it,
    // so it has to live until the case loop ends.
    std::vector<std::uint8_t> buffer(17 * 512);
    struct Case {
        const char* condition;
        // Faults built into the drive when the machine is made.
        pc::DefectList defects;
        // Changes the track format on the finished machine, before the call under test.
        std::function<void(TestMachine&)> prepare;
        std::function<std::uint8_t(TestMachine&)> call;
        std::uint8_t expected;
    };
    // The helpers take plain unsigned values and return a closure that runs later, once the case's
    // machine exists. Arguments are captured by value because they are gone by then; the casts
    // narrow them to the widths DiskAddress::of takes.
    const auto verify = [](unsigned c, unsigned h, unsigned s = 1, std::uint8_t count = 1) {
        return [=](TestMachine& m) {
            return m.platform().disk.verifySectors(DRIVE0, DiskAddress::of(static_cast<std::uint16_t>(c),
                                                                           static_cast<std::uint8_t>(h),
                                                                           static_cast<std::uint8_t>(s)),
                                                   count);
        };
    };
    // The address is captured by value but the buffer by reference: a captured copy would be const
    // inside the closure and could not receive the sectors.
    const auto read = [&](unsigned c, unsigned h, unsigned s = 1) {
        return [=, &buffer](TestMachine& m) {
            return m.platform().disk.readSectors(DRIVE0, DiskAddress::of(static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h),
                                                                         static_cast<std::uint8_t>(s)),
                                                 1, buffer);
        };
    };
    const auto write = [&](unsigned c, unsigned h, unsigned s = 1) {
        return [=, &buffer](TestMachine& m) {
            return m.platform().disk.writeSectors(DRIVE0, DiskAddress::of(static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h),
                                                                          static_cast<std::uint8_t>(s)),
                                                  1, buffer);
        };
    };
    // The table is built inside the closure so that it exists for the length of the call. It lists
    // 17 good sectors, so a failure comes from the address or a defect and not from the table.
    const auto format = [](unsigned c, unsigned h) {
        return [=](TestMachine& m) {
            const auto table = inOrder();
            return m.platform().disk.formatTrack(DRIVE0, DiskAddress::of(static_cast<std::uint16_t>(c), static_cast<std::uint8_t>(h)), 3,
                                                 table);
        };
    };
    const auto none = [](TestMachine&) {};
    // Replaces the IDs of cylinder 1, head 0 with 17 in order, one of them flagged bad. The helper
    // works on that track alone, so a case using it must address 1/0.
    const auto flagSectorBad = [](unsigned sector) {
        return [=](TestMachine& m) {
            std::array<pc::SectorId, 17> ids{};
            for (std::uint8_t s = 1; s <= 17; ++s) ids[s - 1] = {1, 0, s, s == sector ? format_flag::BAD : format_flag::GOOD};
            m.disk(0).setTrack(*pc::trackIndex(SMALL, 1, 0), pc::TrackFormat::formatted(ids));
        };
    };
    // A track format without IDs: the data area still exists, but no sector on the track can be
    // found.
    const auto unformat = [](TestMachine& m) { m.disk(0).setTrack(*pc::trackIndex(SMALL, 1, 0), pc::TrackFormat{}); };
    // Leaves track 1/0 with a single ID for sector 1 that carries the given cylinder and head. A
    // verify of 1/0/1 then meets the right sector number, and only the cylinder or head in the ID
    // can make it fail.
    const auto idsOfCylinder = [](std::uint16_t cylinder, std::uint8_t head) {
        return [=](TestMachine& m) {
            std::array<pc::SectorId, 1> ids{{{cylinder, head, 1, 0}}};
            m.disk(0).setTrack(*pc::trackIndex(SMALL, 1, 0), pc::TrackFormat::formatted(ids));
        };
    };

    // A defect lists cylinder, head, sector and kind, then a raw status byte for STATUS and a
    // failure rate for INTERMITTENT. Several cases fix which condition wins: a bad flag is
    // reported before an ECC defect, and a failed seek before a missing format. A write succeeds
    // over ECC because it replaces the data, but fails over IDNF because the sector must be found
    // first. A plain seek reports OK even on a cylinder where transfers report SEEK_FAILED.
    const Case cases[] = {
        {"a good sector", {}, none, verify(1, 0), status::OK},
        {"a whole track", {}, none, verify(1, 0, 1, 17), status::OK},
        {"a track never formatted", {}, unformat, verify(1, 0), status::RECORD_NOT_FOUND},
        {"a head the drive lacks", {}, none, verify(1, 2), status::RECORD_NOT_FOUND},
        {"a cylinder the drive lacks", {}, none, verify(4, 0), status::RECORD_NOT_FOUND},
        {"sector 0", {}, none, verify(1, 0, 0), status::RECORD_NOT_FOUND},
        {"sector 18", {}, none, verify(1, 0, 18), status::RECORD_NOT_FOUND},
        {"an ID written for another cylinder", {}, idsOfCylinder(2, 0), verify(1, 0), status::RECORD_NOT_FOUND},
        {"an ID written for another head", {}, idsOfCylinder(1, 1), verify(1, 0), status::RECORD_NOT_FOUND},
        {"a sector formatted bad", {}, flagSectorBad(5), verify(1, 0, 5), status::BAD_SECTOR},
        {"a bad flag before a defect", {{1, 0, 5, DefectKind::ECC}}, flagSectorBad(5), read(1, 0, 5), status::BAD_SECTOR},
        {"ecc", {{1, 0, 5, DefectKind::ECC}}, none, read(1, 0, 5), status::UNCORRECTABLE_ECC},
        {"ecc elsewhere on the track", {{1, 0, 5, DefectKind::ECC}}, none, read(1, 0, 4), status::OK},
        {"ecc in a whole-track read", {{1, 0, 5, DefectKind::ECC}}, none, verify(1, 0, 1, 17), status::UNCORRECTABLE_ECC},
        {"corrected", {{1, 1, 2, DefectKind::CORRECTED}}, none, verify(1, 1, 2), status::CORRECTED_ECC},
        {"idnf", {{1, 0, 3, DefectKind::IDNF}}, none, verify(1, 0, 3), status::RECORD_NOT_FOUND},
        {"amnf", {{1, 0, pc::WHOLE_TRACK, DefectKind::AMNF}}, none, read(1, 0, 9), status::ADDRESS_MARK_NOT_FOUND},
        {"seek", {{2, pc::ALL_HEADS, pc::WHOLE_TRACK, DefectKind::SEEK}}, none, verify(2, 1), status::SEEK_FAILED},
        {"seek on an unformatted track", {{1, pc::ALL_HEADS, pc::WHOLE_TRACK, DefectKind::SEEK}}, unformat, verify(1, 0),
         status::SEEK_FAILED},
        {"timeout", {{1, 0, 7, DefectKind::TIMEOUT}}, none, verify(1, 0, 7), status::TIME_OUT},
        {"status BB", {{1, 0, 7, DefectKind::STATUS, 0xBB}}, none, verify(1, 0, 7), status::UNDEFINED_ERROR},
        {"intermittent failing every try", {{1, 0, 7, DefectKind::INTERMITTENT, 0, 1.0}}, none, verify(1, 0, 7),
         status::UNCORRECTABLE_ECC},
        {"intermittent failing no try", {{1, 0, 7, DefectKind::INTERMITTENT, 0, 0.0}}, none, verify(1, 0, 7), status::OK},
        {"a write over ecc", {{1, 0, 5, DefectKind::ECC}}, none, write(1, 0, 5), status::OK},
        {"a write over idnf", {{1, 0, 5, DefectKind::IDNF}}, none, write(1, 0, 5), status::RECORD_NOT_FOUND},
        {"a write on a seek cylinder", {{1, pc::ALL_HEADS, pc::WHOLE_TRACK, DefectKind::SEEK}}, none, write(1, 0),
         status::SEEK_FAILED},
        {"a format of a noformat track", {{1, 0, pc::WHOLE_TRACK, DefectKind::NOFORMAT}}, none, format(1, 0),
         status::WRITE_FAULT},
        {"a format on a seek cylinder", {{1, pc::ALL_HEADS, pc::WHOLE_TRACK, DefectKind::SEEK}}, none, format(1, 0),
         status::SEEK_FAILED},
        {"a format of a track with a whole-track timeout", {{1, 0, pc::WHOLE_TRACK, DefectKind::TIMEOUT}}, none,
         format(1, 0), status::TIME_OUT},
        {"a format over ecc", {{1, 0, 5, DefectKind::ECC}}, none, format(1, 0), status::OK},
        {"a format of a head the drive lacks", {}, none, format(1, 2), status::RECORD_NOT_FOUND},
        {"a seek to a seek cylinder", {{1, pc::ALL_HEADS, pc::WHOLE_TRACK, DefectKind::SEEK}}, none,
         [](TestMachine& m) { return m.platform().disk.seek(DRIVE0, DiskAddress::of(1, 0)); }, status::OK},
        {"a read of no sectors", {}, none,
         [&](TestMachine& m) { return m.platform().disk.readSectors(DRIVE0, DiskAddress::of(1, 0), 0, buffer); },
         status::BAD_COMMAND},
        {"a read larger than the buffer", {}, none,
         [&](TestMachine& m) {
             // The span holds 16 sectors, 8192 bytes, against the 8704 that 17 sectors need, so
             // the call is refused instead of being cut short.
             return m.platform().disk.readSectors(DRIVE0, DiskAddress::of(1, 0), 17, std::span(buffer).first(16 * 512));
         },
         status::BAD_COMMAND},
        {"a format table shorter than the sectors per track", {}, none,
         [](TestMachine& m) {
             const auto table = inOrder();
             // 32 bytes hold 16 entries, one fewer than the 17 sectors per track require.
             return m.platform().disk.formatTrack(DRIVE0, DiskAddress::of(1, 0), 3, std::span(table).first(32));
         },
         status::BAD_COMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // Each case gets a new machine, so defects, changed tracks and the call log of one case
        // cannot affect the next.
        TestMachine machine(smallDrive(c.defects));
        c.prepare(machine);
        EXPECT_EQ(c.call(machine), c.expected);
        // The prepare step works on the disk directly and not through the BIOS service, so the
        // last log entry belongs to the call under test. Refused calls must be logged as well.
        EXPECT_EQ(machine.disks().calls().back().status, c.expected);
    }
}

// Covers three ways a drive can be unusable: 81h is installed but does not respond, 82h is not
// installed, and 00h is not a fixed-disk number. The same status is expected from each function
// that returns one.
TEST(FixedDiskStatus, DrivesNotInstalledOrNotResponding) {
    TestMachineOptions options = smallDrive();
    options.drives[1] = TestDrive{SMALL, 1, 1, {}, false, {}};
    TestMachine machine(options);
    FixedDiskService& disk = machine.platform().disk;
    std::vector<std::uint8_t> buffer(512);
    const auto table = inOrder();
    struct Case {
        std::uint8_t drive;
        std::uint8_t expected;
    };
    for (const Case c : {Case{0x81, status::TIME_OUT}, Case{0x82, status::BAD_COMMAND}, Case{0x00, status::BAD_COMMAND}}) {
        // The braces turn the byte into an int; a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << "drive " << std::hex << int{c.drive});
        EXPECT_EQ(disk.reset(c.drive), c.expected);
        EXPECT_EQ(disk.readSectors(c.drive, DiskAddress::of(0, 0), 1, buffer), c.expected);
        EXPECT_EQ(disk.writeSectors(c.drive, DiskAddress::of(0, 0), 1, buffer), c.expected);
        EXPECT_EQ(disk.verifySectors(c.drive, DiskAddress::of(0, 0), 1), c.expected);
        EXPECT_EQ(disk.formatTrack(c.drive, DiskAddress::of(0, 0), 3, table), c.expected);
        EXPECT_EQ(disk.initialiseDrive(c.drive), c.expected);
        EXPECT_EQ(disk.seek(c.drive, DiskAddress::of(0, 0)), c.expected);
        EXPECT_EQ(disk.testDriveReady(c.drive), c.expected);
        EXPECT_EQ(disk.recalibrate(c.drive), c.expected);
        // 08h answers from the BIOS's own count, whatever drive it names.
        EXPECT_EQ(disk.getDriveParameters(c.drive).driveCount, 2);
    }
    // The failed calls to other drives must leave drive 0 usable.
    EXPECT_EQ(disk.testDriveReady(DRIVE0), status::OK);
    // Both reset and initialiseDrive were called for 81h, but a drive that does not respond must
    // not end up with a programmed controller.
    EXPECT_FALSE(machine.disks().controllerGeometry(1).programmed);
    // A sync reaches the image of the drive it names, and no other.
    EXPECT_EQ(disk.syncDrive(0x82), status::BAD_COMMAND);
    EXPECT_EQ(disk.syncDrive(0x00), status::BAD_COMMAND);
    // Drive 81h answers the disk functions with TIME_OUT, yet its image can be synced: the sync
    // depends on the drive being installed, not on its responding.
    EXPECT_EQ(disk.syncDrive(0x81), status::OK);
    EXPECT_EQ(machine.disk(0).syncs(), 0u);
    EXPECT_EQ(machine.disk(1).syncs(), 1u);
}

// Counts the failing verifies of a sector that fails half its tries.
unsigned failures(std::uint8_t control, std::uint64_t seed, std::vector<std::uint8_t>* statuses = nullptr) {
    // The faulty sector is 2/1/9, in the middle of the track that the loop verifies whole, and
    // each try on it fails with a chance of 0.5.
    TestMachineOptions options = smallDrive({{2, 1, 9, DefectKind::INTERMITTENT, 0, 0.5}});
    options.seed = seed;
    // The seed is set in the options before the machine is built, so two calls with equal
    // arguments start from the same state and give the same run of statuses.
    TestMachine machine(options);
    ProgramTable table(machine, control);
    unsigned failed = 0;
    for (int i = 0; i < 200; ++i) {
        const std::uint8_t result = machine.platform().disk.verifySectors(DRIVE0, DiskAddress::of(2, 1), 17);
        if (statuses) statuses->push_back(result);
        if (result != status::OK) {
            // The intermittent fault may surface only as an ECC error; any other status would mean
            // that something else failed.
            EXPECT_EQ(result, status::UNCORRECTABLE_ECC);
            ++failed;
        }
    }
    return failed;
}

TEST(FixedDiskRetries, IntermittentFaultsShowOnlyWithRetriesOff) {
    struct Case {
        const char* setting;
        std::uint8_t control;
        // Both bounds are inclusive.
        unsigned least, most;  // failing verifies out of 200
    };
    // With retries on, a verify fails only if all 8 tries do, so about 200 / 256, or 0.8, failures
    // are expected and up to 8 are allowed. With either retry bit set, one failed try is enough:
    // about 200 / 2 = 100 failures, with 40 allowed to each side.
    const Case cases[] = {
        {"retries on", 0x00, 0, 8},                 // fails 8 tries in a row: 1 in 256
        {"retries off", 0x80, 60, 140},             // every failed try is reported
        {"ECC retries off", 0x40, 60, 140},
    };
    for (const Case& c : cases) {
        // The seed is the same for the three settings, so the control byte is the only difference
        // between the runs.
        const unsigned failed = failures(c.control, 7);
        EXPECT_GE(failed, c.least) << c.setting;
        EXPECT_LE(failed, c.most) << c.setting;
    }
}

TEST(FixedDiskRetries, IntermittentFaultsFollowTheSeed) {
    // The whole sequence of 200 statuses is compared and not just the number of failures, which
    // could agree by chance for different seeds.
    std::vector<std::uint8_t> first, again, otherSeed;
    failures(0x80, 7, &first);
    failures(0x80, 7, &again);
    failures(0x80, 8, &otherSeed);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherSeed);
}

TEST(FixedDiskController, InitialiseFollowsTheTableTheVectorPointsAt) {
    TestMachineOptions options;  // drive 0: 615 x 4, type 2
    TestMachine machine(options);
    Platform& pc = machine.platform();
    pc.memory.setVector(DRIVE_0_TABLE_VECTOR, pc::driveTypeEntry(9));  // the ROM's 900 x 15
    pc.disk.initialiseDrive(DRIVE0);
    // The geometry lists whether it is programmed, then sectors per track, then heads, so the ROM
    // entry of 900 x 15 appears as 17, 15.
    EXPECT_EQ(machine.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 17, 15}));

    // 3 heads and 16 sectors both differ from the ROM entry used before, so a value left over from
    // the first initialise would show.
    ProgramTable own(machine, 0x00, 3, 16);
    pc.disk.initialiseDrive(DRIVE0);
    EXPECT_EQ(machine.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 16, 3}));

    // Programmed for 16 sectors, the controller takes a 17th sector from head 1's first.
    auto image = machine.disk(0).data();
    // The image is addressed by the drive's own geometry, not by the one just programmed. The
    // marker goes to the first sector of head 1, which the 17th sector of the transfer should
    // reach.
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(*pc::sectorOffset(machine.disk(0).geometry(), 0, 1, 1)), 512, 0x5A);
    // Filled with 0xFF so that a zero read from the image can be told from a byte that was not
    // transferred.
    std::vector<std::uint8_t> buffer(17 * 512, 0xFF);
    EXPECT_EQ(pc.disk.readSectors(DRIVE0, DiskAddress::of(0, 0), 17, buffer), status::OK);
    EXPECT_EQ(buffer[16 * 512], 0x5A);
    // The first byte of the 16th sector is still the image's zero, so the step to head 1 happens
    // after sector 16 and not before it.
    EXPECT_EQ(buffer[15 * 512], 0x00);

    // A change of the program's table reaches the controller only through the next 09h.
    own.bytes[14] = 17;
    // The table already says 17 here, but the controller keeps the 16 it was given.
    EXPECT_EQ(machine.disks().controllerGeometry(0).sectorsPerTrack, 16);
    pc.disk.initialiseDrive(DRIVE0);
    EXPECT_EQ(machine.disks().controllerGeometry(0).sectorsPerTrack, 17);
}

TEST(FixedDiskController, ResetProgramsEveryDriveFromItsVector) {
    TestMachineOptions options = smallDrive();
    options.drives[1] = TestDrive{SMALL, 1, 1, {}, true, {}};
    TestMachine machine(options);
    // The two tables differ in both heads and sectors, so programming both drives from one vector,
    // or swapping the two, would fail the checks.
    ProgramTable table0(machine, 0x00, 2, 15, 0xFFFF, DRIVE_0_TABLE_VECTOR);
    ProgramTable table1(machine, 0x00, 6, 14, 0xFFFF, DRIVE_1_TABLE_VECTOR);
    // The call names drive 0 only, yet drive 1 must be programmed too.
    machine.platform().disk.reset(DRIVE0);
    EXPECT_EQ(machine.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 15, 2}));
    EXPECT_EQ(machine.disks().controllerGeometry(1), (pc::ControllerGeometry{true, 14, 6}));
}

TEST(FixedDiskController, EachCallReadsTheControlByteAndPrecompensation) {
    TestMachine machine(smallDrive());
    // Both retry bits are set and precompensation starts at cylinder 2. No initialiseDrive
    // follows, because these two fields must take effect without one.
    ProgramTable table(machine, 0xC0, 4, 17, 2);
    std::vector<std::uint8_t> buffer(17 * 512);
    FixedDiskService& disk = machine.platform().disk;
    disk.writeSectors(DRIVE0, DiskAddress::of(1, 0), 17, buffer);
    EXPECT_EQ(machine.disks().calls().back().controlByte, 0xC0);
    // Cylinder 1 lies below the starting cylinder 2; the next write, to cylinder 2 itself, is the
    // first to be precompensated.
    EXPECT_FALSE(machine.disks().calls().back().precompensated);
    // Changes the control byte in place, leaving the vector as it is.
    table.bytes[8] = 0x80;
    disk.writeSectors(DRIVE0, DiskAddress::of(2, 0), 17, buffer);
    EXPECT_EQ(machine.disks().lastControlByte(0), 0x80);
    EXPECT_TRUE(machine.disks().calls().back().precompensated);
    // Back on the ROM table (type 1: precompensation from cylinder 128, retries on).
    machine.platform().memory.setVector(DRIVE_0_TABLE_VECTOR, pc::driveTypeEntry(1));
    // Cylinder 3 would be precompensated under the program's table, which starts at 2. A false
    // result below therefore shows that the ROM table was read, where 3 is less than 128.
    disk.writeSectors(DRIVE0, DiskAddress::of(3, 0), 17, buffer);
    EXPECT_EQ(machine.disks().lastControlByte(0), 0x00);
    EXPECT_FALSE(machine.disks().calls().back().precompensated);
}

TEST(FixedDiskFormat, LaysDownTheTablesOrderAndFlags) {
    TestMachine machine(smallDrive());
    // Nothing initialises the drive after this, so the 16 sectors that the format must lay down
    // come from the table the vector points at.
    ProgramTable table(machine, 0x00, 4, 16);
    auto image = machine.disk(0).data();
    // A non-zero fill makes visible which bytes the format clears and which it leaves alone.
    std::fill(image.begin(), image.end(), 0xAA);
    // 16 sectors at interleave 3, sector 6 bad; the 17th entry is not laid down.
    const auto entries = formatTable({{0, 1}, {0, 7}, {0, 13}, {0, 2}, {0, 8}, {0, 14}, {0, 3}, {0, 9}, {0, 15},
                                      {0, 4}, {0, 10}, {0, 16}, {0, 5}, {0, 11}, {0x80, 6}, {0, 12}, {0, 17}});
    Platform& pc = machine.platform();
    ASSERT_EQ(pc.disk.formatTrack(DRIVE0, DiskAddress::of(3, 1), 3, entries), status::OK);

    const pc::TrackFormat& track = machine.track(0, 3, 1);
    ASSERT_TRUE(track.isFormatted());
    ASSERT_EQ(track.sectorCount(), 16u);
    for (unsigned position = 0; position < 16; ++position) {
        const pc::SectorId id = track.id(position);
        // The table stores the flag before the sector, while SectorId has the sector before the
        // flag, hence the crossed indices. Position 14, for example, reads bytes 29 and 28 and
        // gives sector 6 with flag 0x80.
        EXPECT_EQ(id, (pc::SectorId{3, 1, entries[2 * position + 1], entries[2 * position]})) << "position " << position;
    }
    std::vector<std::uint8_t> buffer(16 * 512, 0xFF);
    // Sectors 1 to 5 are the run before bad sector 6. Their zeros replace both the 0xAA of the
    // image and the 0xFF of the buffer, so the format cleared them and the read delivered them.
    EXPECT_EQ(pc.disk.readSectors(DRIVE0, DiskAddress::of(3, 1, 1), 5, buffer), status::OK);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + 5 * 512, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(pc.disk.verifySectors(DRIVE0, DiskAddress::of(3, 1, 6), 1), status::BAD_SECTOR);
    EXPECT_EQ(pc.disk.verifySectors(DRIVE0, DiskAddress::of(3, 1, 17), 1), status::RECORD_NOT_FOUND);
    // The 17th slot was not laid down, and the neighbouring tracks keep their data.
    const std::uint64_t slot17 = *pc::sectorOffset(SMALL, 3, 1, 17);
    EXPECT_EQ(image[slot17], 0xAA);
    // Track 3/1 is the last of the drive, so the neighbour to check is the one before it. This is
    // the last byte of that track.
    EXPECT_EQ(image[*pc::sectorOffset(SMALL, 3, 1, 1) - 1], 0xAA);
}

TEST(FixedDiskData, SectorsLieAtTheirRawOffsets) {
    TestMachine machine(smallDrive());
    Platform& pc = machine.platform();
    auto image = machine.disk(0).data();
    struct Case {
        std::uint16_t cylinder;
        std::uint8_t head, sector;
    };
    // The first sector of the drive, the last sector of a track, and one in the middle of the last
    // track.
    for (const Case c : {Case{0, 0, 1}, Case{1, 1, 17}, Case{3, 1, 9}}) {
        SCOPED_TRACE(testing::Message() << c.cylinder << "/" << int{c.head} << "/" << int{c.sector});
        const std::uint64_t offset = *pc::sectorOffset(SMALL, c.cylinder, c.head, c.sector);
        std::vector<std::uint8_t> written(512);
        // Stepping by 7, which is odd, runs through all 256 byte values before repeating, and the
        // sector number shifts the start: sector 9 begins 9, 16, 23. Data that is shifted or
        // belongs to another case would not match.
        for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<std::uint8_t>(i * 7 + c.sector);
        ASSERT_EQ(pc.disk.writeSectors(DRIVE0, DiskAddress::of(c.cylinder, c.head, c.sector), 1, written), status::OK);
        EXPECT_TRUE(std::equal(written.begin(), written.end(), image.begin() + static_cast<std::ptrdiff_t>(offset)));
        // Changes the image behind the service's back. The read below must return the flipped
        // byte, so it has to come from the image and not from a copy kept at the write.
        image[offset + 100] ^= 0xFF;
        std::vector<std::uint8_t> read(512);
        ASSERT_EQ(pc.disk.readSectors(DRIVE0, DiskAddress::of(c.cylinder, c.head, c.sector), 1, read), status::OK);
        EXPECT_EQ(read[100], static_cast<std::uint8_t>(written[100] ^ 0xFF));
    }
}

TEST(FixedDiskData, AFailingSectorEndsTheTransferThere) {
    TestMachine machine(smallDrive({{1, 0, 4, DefectKind::ECC}}));
    auto image = machine.disk(0).data();
    std::fill(image.begin(), image.end(), 0x11);
    // 0xEE differs from the 0x11 in the image, so untouched parts of the buffer can be recognised.
    std::vector<std::uint8_t> buffer(17 * 512, 0xEE);
    EXPECT_EQ(machine.platform().disk.readSectors(DRIVE0, DiskAddress::of(1, 0), 17, buffer), status::UNCORRECTABLE_ECC);
    EXPECT_EQ(buffer[3 * 512 - 1], 0x11);  // sectors 1 to 3 arrived
    EXPECT_EQ(buffer[3 * 512], 0xEE);      // sector 4 and on did not
}

// A write-back right after the read of the same sectors into the same buffer reaches the image as
// one (which may then skip bytes it holds); after any other call between, or into other memory or
// of other sectors, it is a write. Either way status, time, call log and data are a write's.
TEST(FixedDiskData, AWriteBackOnlyRightAfterItsReadReachesTheImageAsOne) {
    using Buffer = std::vector<std::uint8_t>;
    const DiskAddress track = DiskAddress::of(1, 0);
    struct Case {
        const char* name;
        pc::DefectList defects;
        // What the machine does after reading 17 sectors at `track` into `read`; the write-back
        // then writes `count` sectors from `from` at `at`.
        std::function<void(Platform&, Buffer& read, Buffer& other)> between;
        DiskAddress at;
        std::uint8_t count;
        // True when the final write takes its data from the second buffer, which the first read
        // did not fill.
        bool fromOther;
        // Whether the image should count the call as a write-back; if false it must arrive as an
        // ordinary write.
        bool asWriteBack;
    };
    const auto nothing = [](Platform&, Buffer&, Buffer&) {};
    // The first case meets all the conditions for a write-back. Each of the others breaks one: the
    // memory, the start, the count, a call in between, or a first read that failed.
    const std::vector<Case> cases = {
        {"the same sectors from the same buffer", {}, nothing, track, 17, false, true},
        {"from another buffer", {}, nothing, track, 17, true, false},
        {"at another sector", {}, nothing, DiskAddress::of(1, 0, 2), 16, false, false},
        {"fewer sectors", {}, nothing, track, 16, false, false},
        {"after a read of another track into the buffer",
         {},
         [](Platform& pc, Buffer& read, Buffer&) { pc.disk.readSectors(DRIVE0, DiskAddress::of(2, 1), 17, read); },
         track,
         17,
         false,
         false},
        {"after a write elsewhere",
         {},
         [](Platform& pc, Buffer&, Buffer& other) { pc.disk.writeSectors(DRIVE0, DiskAddress::of(3, 0), 17, other); },
         track,
         17,
         false,
         false},
        {"after a format of the track",
         {},
         [](Platform& pc, Buffer&, Buffer&) { pc.disk.formatTrack(DRIVE0, DiskAddress::of(1, 0), 1, inOrder()); },
         track,
         17,
         false,
         false},
        {"after a read that failed", {{1, 0, 9, DefectKind::ECC}}, nothing, track, 17, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two equal machines go through the same steps and differ only in the last call,
        // writeBackSectors on one and writeSectors on the other. The plain machine thus supplies
        // the expected status, time, log entry and data.
        TestMachine back(smallDrive(c.defects));
        TestMachine plain(smallDrive(c.defects));
        std::uint8_t statuses[2] = {};
        for (TestMachine* m : {&back, &plain}) {
            auto image = m->disk(0).data();
            // 512 * 13 is a multiple of 256, so without the i / 512 term every sector would hold
            // the same bytes. With it, sector 0 starts with 0 and the next one with 1, and
            // misplaced data shows.
            for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13 + i / 512);
            Buffer read(17 * 512), other(17 * 512, 0x5A);
            Platform& pc = m->platform();
            // This is the read that a write-back has to follow directly; the case's own step comes
            // next and may displace it.
            pc.disk.readSectors(DRIVE0, track, 17, read);
            c.between(pc, read, other);
            // The buffer is passed whole even when fewer sectors are written, so it may be larger
            // than the count needs.
            const Buffer& from = c.fromOther ? other : read;
            // The comparison serves as an index: slot 0 gets the status of the write-back machine,
            // slot 1 that of the plain one.
            statuses[m == &plain] = m == &back ? pc.disk.writeBackSectors(DRIVE0, c.at, c.count, from)
                                               : pc.disk.writeSectors(DRIVE0, c.at, c.count, from);
        }
        EXPECT_EQ(back.disk(0).writeBacks(), c.asWriteBack ? 1u : 0u);
        EXPECT_EQ(plain.disk(0).writeBacks(), 0u);
        EXPECT_EQ(statuses[0], statuses[1]);
        EXPECT_EQ(back.clock().now(), plain.clock().now());
        EXPECT_TRUE(std::ranges::equal(back.disk(0).data(), plain.disk(0).data()));
        // The log must not show the difference: a write-back is recorded as the WRITE function
        // too.
        EXPECT_EQ(back.disks().calls().back().function, pc::disk_function::WRITE);
        EXPECT_TRUE(back.disks().calls().back() == plain.disks().calls().back());
    }
}

}  // namespace
}  // namespace korvel
