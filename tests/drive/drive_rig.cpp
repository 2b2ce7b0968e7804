/*
 * Sets up the emulated machine the drive tests run on, with a drive-type table whose values tell
 * its entries apart. Construction chains the parts: the machine comes first, the CMOS and disk
 * wrappers are built from it, and the program works through a platform made of these. A test may
 * map its own type table, then brings the program up with either the bare table take-over or the
 * quiet start-up; both note the table vectors beforehand and the active table addresses
 * afterwards. The remaining helpers feed keys, read the screen and memory, and filter the log of
 * disk calls.
 */
#include "drive/drive_rig.h"

#include "core/startup.h"
#include "drive/drive_control.h"
#include "drive/drive_parameters.h"
#include "drive/format_sector_table.h"
#include "data/drive_switch.h"
#include "drive/parameter_screen.h"
#include "drive/parameter_tables.h"
#include "support/test_colours.h"

namespace korvel::testing {
namespace {

std::uint8_t machineCmosTypes(TestMachine& tm) {
    tm.machine().cmos().writeIndex(CMOS_FIXED_DISK_TYPES);
    return tm.machine().cmos().readData();
}

// Types count from 1 and entries are 16 bytes apart, so type 3 lies 32 bytes past the base. Type 0
// would land 16 bytes below it, so callers must replace it first.
FarPointer entryOf(FarPointer base, unsigned type) {
    return FarPointer{base.segment, static_cast<std::uint16_t>(base.offset + 16 * (type - 1))};
}

}  // namespace

DriveRig::DriveRig(DriveRigOptions options)
    : tm(options.machine),
      cmos(options.cmosTypes.value_or(machineCmosTypes(tm))),
      disk(tm.platform().disk, tm.platform().memory),
      platform{disk, tm.platform().memory, cmos, tm.platform().video, tm.platform().keyboard, tm.platform().dos,
               tm.platform().programSegment},
      p(platform) {
    // The display as start-up chooses it on the machine's adapter, in the tests' colours.
    chooseDisplay(p);
    p.ui.colours = TEST_COLOURS;
    // Most values derive from the type: type 2 gets 102 cylinders, 2 heads, landing zone 302 and 4
    // sectors. The control byte repeats every four types (0xD7, 0xE7, 0xF7, 0xC7).
    for (unsigned t = 1; t <= 15; ++t) {
        FixedDiskParameterTable& entry = testTypeTable[t - 1];
        entry.setCylinders(static_cast<std::uint16_t>(100 + t));
        entry.setHeads(static_cast<std::uint8_t>(t));
        entry.setReducedWriteCurrentCylinder(static_cast<std::uint16_t>(0xAB00 + t));
        entry.setWritePrecompCylinder(static_cast<std::uint16_t>(200 + t));
        entry.setEccBurstLength(0x0B);
        entry.setControl(static_cast<std::uint8_t>(0xC7 | ((t % 4) << 4)));
        entry.bytes[FixedDiskParameterTable::STANDARD_TIME_OUT] = 0x55;
        entry.bytes[FixedDiskParameterTable::FORMAT_TIME_OUT] = 0x66;
        entry.bytes[FixedDiskParameterTable::CHECK_DRIVE_TIME_OUT] = 0x77;
        entry.setLandingZone(static_cast<std::uint16_t>(300 + t));
        entry.setSectorsPerTrack(static_cast<std::uint8_t>(t + 2));
        entry.bytes[FixedDiskParameterTable::RESERVED] = 0x99;
    }
}

void DriveRig::useTestTypeTable() {
    MemoryService& memory = tm.platform().memory;
    const FarPointer base = memory.mapProgramData(
        std::span<std::uint8_t>(testTypeTable[0].bytes.data(), sizeof(testTypeTable)));
    // Read from the rig's own CMOS, so a type byte given in the options decides the vectors.
    cmos.writeIndex(CMOS_FIXED_DISK_TYPES);
    const std::uint8_t types = cmos.readData();
    // Drive 0 is the high half: 0x12 means type 1 for drive 0 and type 2 for drive 1.
    const unsigned drive0 = types >> 4;
    const unsigned drive1 = types & 0x0F;
    memory.setVector(DRIVE_0_TABLE_VECTOR, entryOf(base, drive0 == 0 ? 1 : drive0));
    memory.setVector(DRIVE_1_TABLE_VECTOR, entryOf(base, drive1 == 0 ? 1 : drive1));
}

void DriveRig::initialise() {
    // Must come before the take-over, which moves both vectors.
    startupVector = {vector(DRIVE_0_TABLE_VECTOR), vector(DRIVE_1_TABLE_VECTOR)};
    takeOver.emplace(p);
    buildFormatSectorTable(p.drive);
    activeAddress = {vector(DRIVE_0_TABLE_VECTOR), vector(DRIVE_1_TABLE_VECTOR)};
}

void DriveRig::endTakeOver() { takeOver.reset(); }

void DriveRig::start() {
    startupVector = {vector(DRIVE_0_TABLE_VECTOR), vector(DRIVE_1_TABLE_VECTOR)};
    StartupOptions options;
    options.colours = &TEST_COLOURS;
    options.resetDrives = true;
    startUpQuietly(p, options);
    activeAddress = p.drive.activeTableAddress;
    clearCalls();
}

void DriveRig::clearCalls() {
    tm.disks().clearCalls();
    // Cleared together with the call log, so both cover the same seeks.
    disk.vectorsAtSeek.clear();
}

std::string DriveRig::shown(unsigned row, unsigned column) {
    const std::string cells = tm.text(row, column, 10);
    // Without a blank, find gives npos and all ten characters are kept.
    return cells.substr(0, cells.find(' '));
}

void DriveRig::runScreen(std::string_view keys) {
    // The keys are queued before the screen runs, with ESC last so that it ends.
    tm.type(keys);
    tm.type("ESC");
    runParameterScreen(p, PARAMETER_SCREEN_LOG_STEPS);
}

std::array<std::uint8_t, 16> DriveRig::tableAt(FarPointer at) {
    std::array<std::uint8_t, 16> bytes{};
    tm.platform().memory.read(at, bytes);
    return bytes;
}

std::vector<pc::DiskCall> DriveRig::calls(std::uint8_t function) {
    std::vector<pc::DiskCall> found;
    const pc::DiskCallLog& log = tm.disks().calls();
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].function == function) found.push_back(log[i]);
    return found;
}

}  // namespace korvel::testing
