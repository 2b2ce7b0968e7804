// The drive tests' machine: a TestMachine with the program on it, a CMOS drive-type byte and a
// drive-ready status of the test's choosing, and a drive-type table the test can fill.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/program.h"
#include "drive/drive_records.h"
#include "drive/parameter_tables.h"
#include "platform/pc/cmos_ram.h"
#include "support/test_machine.h"

namespace korvel::testing {

// Forwards every call to the machine's controller, except that test-drive-ready can be made to
// answer a status of the test's choosing; notes where vectors 41h and 46h pointed at each seek.
class ReadyStatusDisk : public FixedDiskService {
public:
    ReadyStatusDisk(FixedDiskService& disk, MemoryService& memory) : disk_(disk), memory_(memory) {}
    std::optional<std::uint8_t> readyStatus;
    std::vector<std::array<FarPointer, 2>> vectorsAtSeek;

    std::uint8_t reset(std::uint8_t d) override { return disk_.reset(d); }
    std::uint8_t readSectors(std::uint8_t d, DiskAddress at, std::uint8_t n, std::span<std::uint8_t> b) override {
        return disk_.readSectors(d, at, n, b);
    }
    std::uint8_t writeSectors(std::uint8_t d, DiskAddress at, std::uint8_t n,
                              std::span<const std::uint8_t> b) override {
        return disk_.writeSectors(d, at, n, b);
    }
    std::uint8_t verifySectors(std::uint8_t d, DiskAddress at, std::uint8_t n) override {
        return disk_.verifySectors(d, at, n);
    }
    std::uint8_t formatTrack(std::uint8_t d, DiskAddress at, std::uint8_t i, std::span<const std::uint8_t> t) override {
        return disk_.formatTrack(d, at, i, t);
    }
    DriveParametersResult getDriveParameters(std::uint8_t d) override { return disk_.getDriveParameters(d); }
    std::uint8_t initialiseDrive(std::uint8_t d) override { return disk_.initialiseDrive(d); }
    std::uint8_t seek(std::uint8_t d, DiskAddress at) override {
        vectorsAtSeek.push_back({memory_.getVector(DRIVE_0_TABLE_VECTOR), memory_.getVector(DRIVE_1_TABLE_VECTOR)});
        return disk_.seek(d, at);
    }
    std::uint8_t testDriveReady(std::uint8_t d) override {
        const std::uint8_t status = disk_.testDriveReady(d);
        return readyStatus ? *readyStatus : status;
    }
    std::uint8_t recalibrate(std::uint8_t d) override { return disk_.recalibrate(d); }
    std::uint8_t syncDrive(std::uint8_t d) override { return disk_.syncDrive(d); }

private:
    FixedDiskService& disk_;
    MemoryService& memory_;
};

struct DriveRigOptions {
    TestMachineOptions machine{};
    std::optional<std::uint8_t> cmosTypes;  // CMOS register 12h instead of the machine's own
};

inline DriveRigOptions rigOptions(TestMachineOptions machine, std::optional<std::uint8_t> cmosTypes = std::nullopt) {
    DriveRigOptions options;
    options.machine = std::move(machine);
    options.cmosTypes = cmosTypes;
    return options;
}
inline DriveRigOptions rigOptions(std::uint8_t cmosTypes) { return rigOptions(TestMachineOptions{}, cmosTypes); }

// A formatted drive of this geometry with this CMOS type.
inline TestDrive testDrive(std::uint16_t cylinders, std::uint8_t heads, std::uint8_t cmosType) {
    TestDrive drive;
    drive.geometry = pc::DiskGeometry{cylinders, heads, 17};
    drive.cmosType = cmosType;
    return drive;
}

// Drive 0 of AT type 2 (615 x 4) and drive 1 of 306 x 4, with the CMOS types given.
inline TestMachineOptions twoDrives(std::uint8_t cmos0 = 2, std::uint8_t cmos1 = 1) {
    TestMachineOptions options;
    options.drives[0] = testDrive(615, 4, cmos0);
    options.drives[1] = testDrive(306, 4, cmos1);
    return options;
}

class DriveRig {
public:
    explicit DriveRig(DriveRigOptions options = {});

    // A drive-type table of 15 entries that differ in every field (type t: t + 100 cylinders,
    // t heads, ...), made addressable and with vector 41h on drive 0's CMOS type and 46h on drive
    // 1's, as the BIOS would leave them. Call before initialise(); change entries before as well.
    void useTestTypeTable();
    std::array<FixedDiskParameterTable, 15> testTypeTable{};

    // Start-up's take-over of the drive tables, and the addresses of the active tables that vectors
    // 41h and 46h then point at; the take-over lasts until endTakeOver.
    void initialise();
    void endTakeOver();
    // Start-up without config.txt, the help text and the title, drives 81h and 80h reset.
    void start();

    FarPointer vector(std::uint8_t number) { return tm.platform().memory.getVector(number); }
    bool vectorsOnActiveTables() { return vector(DRIVE_0_TABLE_VECTOR) == activeAddress[0] && vector(DRIVE_1_TABLE_VECTOR) == activeAddress[1]; }
    bool vectorsOnStartupTables() { return vector(DRIVE_0_TABLE_VECTOR) == startupVector[0] && vector(DRIVE_1_TABLE_VECTOR) == startupVector[1]; }
    // The 16 bytes at a far address, as the emulated BIOS reads them.
    std::array<std::uint8_t, 16> tableAt(FarPointer at);
    std::array<std::uint8_t, 16> activeTable(unsigned d) { return tableAt(activeAddress[d]); }

    // The calls of one interrupt 13h function since the log was last cleared, oldest first.
    std::vector<pc::DiskCall> calls(std::uint8_t function);
    // Forgets the calls and the vectors seen so far.
    void clearCalls();

    // Page 0 from a row and column up to the first blank (at most 10 characters).
    std::string shown(unsigned row, unsigned column);
    // Runs the parameter screen on the keys given (ESC is added to leave it).
    void runScreen(std::string_view keys);

    TestMachine tm;
    pc::CmosRam cmos;
    ReadyStatusDisk disk;
    Platform platform;
    Program p;

    std::optional<StartupTablesTakeOver> takeOver;
    std::array<FarPointer, 2> startupVector{};
    std::array<FarPointer, 2> activeAddress{};
};

}  // namespace korvel::testing
