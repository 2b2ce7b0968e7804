// The machine as it comes out of power-on: CMOS types, the table vectors, each drive programmed
// from its type.
#include <gtest/gtest.h>

#include "platform/pc/memory_map.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

TEST(MachinePowerOn, VectorsAndControllerFollowTheDrivesTypes) {
    struct Case {
        const char* name;
        std::optional<std::uint8_t> type0, type1;
        std::uint8_t cmos;
        // The types whose table entries the two vectors must point at. A drive that is not fitted
        // still gets a valid pointer, to type 1.
        unsigned vector41Type, vector46Type;
    };
    // The CMOS byte holds drive 0's type in its high half and drive 1's in its low half, so types
    // 9 and 14 give 0x9E and type 2 alone gives 0x20.
    const Case cases[] = {
        {"no drive", std::nullopt, std::nullopt, 0x00, 1, 1},
        {"one drive of type 2", 2, std::nullopt, 0x20, 2, 1},
        {"types 9 and 14", 9, 14, 0x9E, 9, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachineOptions options;
        options.drives = {};
        const std::optional<std::uint8_t> types[] = {c.type0, c.type1};
        for (unsigned i = 0; i < 2; ++i) {
            if (!types[i]) continue;
            // Types count from 1 and the array from 0, hence the - 1.
            const auto& rom = pc::AT_DRIVE_TYPES[*types[i] - 1];
            options.drives[i] = TestDrive{{rom.cylinders, rom.heads, 17}, *types[i], 3, {}, true, {}};
        }
        TestMachine machine(options);
        Platform& pc = machine.platform();
        // The index has to be written first, as it selects the register that readData then
        // returns.
        pc.cmos.writeIndex(0x92);
        EXPECT_EQ(pc.cmos.readData(), c.cmos);
        EXPECT_EQ(pc.memory.getVector(DRIVE_0_TABLE_VECTOR), pc::driveTypeEntry(c.vector41Type));
        EXPECT_EQ(pc.memory.getVector(DRIVE_1_TABLE_VECTOR), pc::driveTypeEntry(c.vector46Type));
        EXPECT_EQ(pc.disk.getDriveParameters(0x80).driveCount, machine.disks().installedDrives());
        for (unsigned i = 0; i < machine.disks().installedDrives(); ++i) {
            // The type is certain to be present here, because no case fits drive 1 without drive
            // 0.
            const auto& rom = pc::AT_DRIVE_TYPES[*types[i] - 1];
            EXPECT_EQ(machine.disks().controllerGeometry(i), (pc::ControllerGeometry{true, 17, rom.heads}));
        }
    }
}

}  // namespace
}  // namespace korvel
