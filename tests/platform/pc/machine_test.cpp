// The machine as it comes out of power-on: CMOS types, the table vectors, each drive programmed
// from its type.
#include <gtest/gtest.h>

#include "platform/pc/clock.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory_disk_image.h"
#include "platform/pc/memory_map.h"
#include "platform/pc/scripted_keys.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

// Builds a machine for each set of drive types and checks that CMOS, the two table vectors, the
// BIOS drive count and the controller all agree with those types.
TEST(MachinePowerOn, VectorsAndControllerFollowTheDrivesTypes) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> type0, type1;
        std::uint8_t cmos;
        unsigned vector41Type, vector46Type;
    };
    // In the CMOS byte drive 0's type is the high digit and drive 1's the low one, so types 9 and
    // 14 give 0x9E and a lone type 2 gives 0x20. A vector whose drive is absent still points at
    // the entry of type 1.
    const Case cases[] = {
        {"no drive", std::nullopt, std::nullopt, 0x00, 1, 1},
        {"one drive of type 2", 2, std::nullopt, 0x20, 2, 1},
        {"types 9 and 14", 9, 14, 0x9E, 9, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachineOptions options;
        // Empties both slots first, so a slot skipped in the loop stays without a drive.
        options.drives = {};
        const std::optional<std::uint8_t> types[] = {c.type0, c.type1};
        for (unsigned i = 0; i < 2; ++i) {
            if (!types[i]) continue;
            // Types count from 1 and the array from 0, so type 9 is at index 8.
            const auto& rom = pc::AT_DRIVE_TYPES[*types[i] - 1];
            options.drives[i] = TestDrive{{rom.cylinders, rom.heads, 17}, *types[i], 3, {}, true, {}};
        }
        TestMachine machine(options);
        Platform& pc = machine.platform();
        // 0x92 is register 0x12, the fixed disk types, with bit 7 set. On an AT that bit of the
        // index port masks the NMI and takes no part in choosing the register.
        pc.cmos.writeIndex(0x92);
        EXPECT_EQ(pc.cmos.readData(), c.cmos);
        EXPECT_EQ(pc.memory.getVector(DRIVE_0_TABLE_VECTOR), pc::driveTypeEntry(c.vector41Type));
        EXPECT_EQ(pc.memory.getVector(DRIVE_1_TABLE_VECTOR), pc::driveTypeEntry(c.vector46Type));
        // 0x80 is the BIOS number of the first fixed disk; the count reported covers both drives.
        EXPECT_EQ(pc.disk.getDriveParameters(0x80).driveCount, machine.disks().installedDrives());
        for (unsigned i = 0; i < machine.disks().installedDrives(); ++i) {
            const auto& rom = pc::AT_DRIVE_TYPES[*types[i] - 1];
            // The head count expected is that of the drive's type in the ROM table, which is what
            // the controller is programmed from.
            EXPECT_EQ(machine.disks().controllerGeometry(i), (pc::ControllerGeometry{true, 17, rom.heads}));
        }
    }
}

// A machine is never built over backends that lack a piece the description needs: the problem
// names the piece, and the first one missing is the one told.
TEST(MachinePowerOn, AssemblyRefusesMissingOrMismatchedBackends) {
    const pc::DiskGeometry small{10, 2, 17};
    pc::MemoryDiskImage fits(small);
    pc::MemoryDiskImage other(pc::DiskGeometry{11, 2, 17});
    pc::ScriptedKeys keys;
    pc::ManualClock clock;
    pc::MachineDescription twoDrives;
    twoDrives.drives[0] = pc::DriveDescription{small, 1, 3, true, "drive0.img", "", {}};
    // Both drives have the same geometry, so the one image can serve for either in the cases
    // below.
    twoDrives.drives[1] = twoDrives.drives[0];
    struct Case {
        const char* name;
        pc::DiskImage* image0;
        pc::DiskImage* image1;
        bool keys, clock;
        const char* problem;  // nullptr: the machine is built
    };
    // The row without a clock also lacks drive 0's image, yet the clock is the piece named: this
    // pins the order of the checks, clock before images.
    const Case cases[] = {
        {"every piece", &fits, &fits, true, true, nullptr},
        {"no key source", &fits, &fits, false, true, "a machine needs a key source"},
        {"no clock", nullptr, &fits, true, false, "a machine needs a clock"},
        {"no image for drive 1", &fits, nullptr, true, true, "drive 1 has no image"},
        {"an image of another geometry", &other, &fits, true, true, "drive 0's image is not of the drive's geometry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::MachineBackends backends;
        backends.images = {c.image0, c.image1};
        if (c.keys) backends.keys = &keys;
        if (c.clock) backends.clock = &clock;
        const auto machine = pc::Machine::assemble(twoDrives, backends);
        // Stops here on the wrong outcome, since the lines below read either the problem or the
        // machine, and just one of them exists.
        ASSERT_EQ(static_cast<bool>(machine), c.problem == nullptr);
        if (c.problem != nullptr) {
            EXPECT_EQ(machine.problem().text(), c.problem);
        } else {
            EXPECT_EQ((*machine)->disks().installedDrives(), 2U);
        }
    }
    struct DrivesCase {
        const char* name;
        std::vector<pc::FixedDiskDrive> drives;
        const char* problem;
    };
    // All three drives in the first row have an image, so their number is the one thing wrong. In
    // the second row the first drive is complete, so the check must reach past it.
    const DrivesCase controllers[] = {
        {"three drives", {{&fits, {}, true, {}}, {&fits, {}, true, {}}, {&fits, {}, true, {}}}, "an AT controller serves at most two drives"},
        {"a drive without its image", {{&fits, {}, true, {}}, {nullptr, {}, true, {}}}, "a fixed drive needs its image"},
    };
    for (const DrivesCase& c : controllers) {
        SCOPED_TRACE(c.name);
        const auto drives = pc::fixedDiskDrives(c.drives);
        ASSERT_FALSE(drives);
        EXPECT_EQ(drives.problem().text(), c.problem);
    }
}

}  // namespace
}  // namespace korvel
