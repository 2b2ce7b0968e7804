/*
 * Starts the whole program on a simulated machine and checks what it leaves on the text screen and
 * in the drive parameters, vectors and controller. Keys are queued on the machine first; the
 * program then reads them until it ends by throwing pc::ProgramExit, whose status is 0 after QUIT
 * and 3 when the keys run out. The checks come after that, on the machine and program objects,
 * which outlive the exception. The menu tests share a fixture with two drives that notes both
 * drive table vectors before the run.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/pc/program_exit.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

// Runs the program from its entry with a key script; returns the exit status.
int runProgram(Program& program) {
    try {
        startProgram(program);
    } catch (const pc::ProgramExit& exit) {
        return exit.status;
    }
    // Reached when startProgram returns without throwing; no test expects -1, so a plain return
    // shows as a failure.
    return -1;
}

// An empty `tail` vector means no argument, which is not the same as one empty argument: the tail
// length is 0 for the first and 1 for the second.
TestMachineOptions options(pc::AdapterKind adapter, std::vector<std::string> tail = {}) {
    TestMachineOptions o;
    o.adapter = adapter;
    o.commandTail = std::move(tail);
    return o;
}

TEST(StartProgram, ShowsTheTitleInTheNormalTextOfTheSchemeInForce) {
    struct Case { pc::AdapterKind adapter; std::uint8_t normalText; };
    // In a PC text attribute bits 0-3 hold the foreground and bits 4-6 the background, so 0x71 is
    // blue on light grey and 0x07 light grey on black.
    for (const Case& c : {Case{pc::AdapterKind::COLOUR, 0x71}, Case{pc::AdapterKind::MONOCHROME, 0x07}}) {
        TestMachine machine(options(c.adapter));
        Program program(machine.platform());
        EXPECT_EQ(runProgram(program), 3);  // the script ran out at the title's key wait
        EXPECT_EQ(machine.text(3, 20, 17), "           KORVEL");
        EXPECT_EQ(machine.text(4, 20, 31), "A Hard Disk Preparation Utility");
        EXPECT_EQ(machine.text(24, 20, 26), "PRESS ANY KEY TO CONTINUE.");
        // The prompt's 26 characters fill columns 20 to 45, so these are its first, one inside and
        // its last.
        for (unsigned column : {20u, 31u, 45u}) {
            EXPECT_EQ(machine.attribute(24, column), c.normalText) << "column " << column;
        }
    }
}

TEST(StartProgram, TheTailLengthDecidesTitleAndCommands) {
    struct Case {
        std::vector<std::string> tail;
        std::uint8_t length;
        bool title;
    };
    // The length counts a blank in front of the argument: {""} gives 1 and {"x"} gives 2. Lengths
    // 0 and 1 show the title, 2 skips it.
    const Case cases[] = {{{}, 0, true}, {{""}, 1, true}, {{"x"}, 2, false}};
    for (const Case& c : cases) {
        TestMachine machine(options(pc::AdapterKind::COLOUR, c.tail));
        Program program(machine.platform());
        machine.type("RET");
        EXPECT_EQ(runProgram(program), 3);
        const std::size_t length = machine.platform().programSegment.commandTail()[0];
        EXPECT_EQ(length, c.length);
        // With the title, the RET passes it and the main menu waits; without, the RET runs F1.
        if (c.title) {
            EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU") << "tail length " << length;
        } else {
            EXPECT_EQ(machine.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS") << "tail length " << length;
        }
    }
}

TEST(StartProgram, LoadsDriveZeroFromItsTypeWithTheDefaults) {
    TestMachine machine;
    Program program(machine.platform());
    // No key is queued, so the values below are those in place at the first key wait.
    EXPECT_EQ(runProgram(program), 3);
    const DriveParameters& d = program.drive.parameters;
    EXPECT_EQ(d.cylinders(), 615);
    EXPECT_EQ(d.heads(), 4);
    EXPECT_EQ(d.writePrecompCylinder(), 300);
    EXPECT_EQ(d.interleave(), 2);
    EXPECT_EQ(d.formatCount(), 3);
    EXPECT_EQ(d.verifiesPerFormat(), 2);
    EXPECT_EQ(d.retriesDisabled(), 1);
    EXPECT_EQ(d.currentDrive(), 0);
    // The BIOS numbers hard disks from 80h, so drive 0 is 0x80.
    EXPECT_EQ(program.drive.biosDrive, 0x80);
    EXPECT_EQ(program.core.fixedDriveCount, 1);
}

struct MainMenuFixture : ::testing::Test {
    MainMenuFixture() : machine(twoDrives()), program(machine.platform()) {
        vector41 = machine.platform().memory.getVector(DRIVE_0_TABLE_VECTOR);
        vector46 = machine.platform().memory.getVector(DRIVE_1_TABLE_VECTOR);
    }
    static TestMachineOptions twoDrives() {
        TestMachineOptions o;
        TestDrive second;
        second.geometry = pc::DiskGeometry{940, 8, 17};
        second.cmosType = 4;
        o.drives[1] = second;
        return o;
    }
    // The title's key, then `keys`; the exit status.
    int run(std::string_view keys) {
        machine.type("RET");
        machine.type(keys);
        return runProgram(program);
    }
    // Must stay declared before `program`, which is built from this machine's platform; members
    // are built in the order of declaration.
    TestMachine machine;
    Program program;
    FarPointer vector41, vector46;
};

TEST_F(MainMenuFixture, DrawsVersionTitleItemsBoxAndPrompt) {
    EXPECT_EQ(run(""), 3);
    EXPECT_EQ(machine.text(1, 5, 24), "KORVEL,  AT Version 1.3d");
    EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU");
    const std::array<std::string, 8> items{
        "F1    DISPLAY/MODIFY DISK PARAMETERS", "F2    ENTER BAD TRACK DATA",
        "F3    LOAD PARAM/BAD TRACK/ERROR LOG FILES", "F4    SAVE PARAM/BAD TRACK/ERROR LOG FILES",
        "F5    FORMAT/PERFORM TEST", "F6    DISPLAY RESULTS", "F7    PARK HEADS", "F8    QUIT"};
    for (unsigned i = 0; i < items.size(); ++i) {
        EXPECT_EQ(machine.text(9 + i, 12, static_cast<unsigned>(items[i].size())), items[i]) << "item " << i;
        EXPECT_EQ(machine.attribute(9 + i, 12), i == 0 ? 0x47 : 0x71) << "item " << i;
    }
    // These are the box corners of code page 437: the frame spans rows 8 to 17 and columns 10 to
    // 57, around the items in rows 9 to 16.
    EXPECT_EQ(machine.text(8, 10, 1), "\xDA");
    EXPECT_EQ(machine.text(8, 57, 1), "\xBF");
    EXPECT_EQ(machine.text(17, 10, 1), "\xC0");
    EXPECT_EQ(machine.text(17, 57, 1), "\xD9");
    EXPECT_EQ(machine.attribute(8, 10), 0x17);
    EXPECT_EQ(machine.text(24, 7, 12), "\x18\x19 to scan. ");
    EXPECT_EQ(machine.cursor().row, 9);
    EXPECT_EQ(machine.cursor().column, 12);
}

TEST_F(MainMenuFixture, KeysOutsideTheMenuDoNothing) {
    EXPECT_EQ(run("F9 F10 HOME END PGUP PGDN LEFT RIGHT INS DEL"), 3);
    EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU");
    EXPECT_EQ(machine.attribute(9, 12), 0x47);
    for (unsigned row = 10; row <= 16; ++row) EXPECT_EQ(machine.attribute(row, 12), 0x71) << "row " << row;
}

TEST_F(MainMenuFixture, TheHighlightReturnsToTheItemLastRun) {
    EXPECT_EQ(run("F7"), 3);  // park the heads, then back in the menu
    EXPECT_EQ(machine.text(5, 30, 9), "MAIN MENU");
    // F7 is item 6 counted from 0, so its row is 9 + 6 = 15.
    EXPECT_EQ(machine.attribute(15, 12), 0x47);
    EXPECT_EQ(machine.attribute(9, 12), 0x71);
    EXPECT_EQ(machine.cursor().row, 15);
}

TEST_F(MainMenuFixture, EscapeRunsTheHighlightedItemAndQuitPutsTheMachineBack) {
    // On the parameter screen drive 1 is made active with 3 heads and retries off, as drive 0 is
    // from start-up; back in the menu, Up from F1 wraps to F8 (QUIT) and Escape runs it.
    const std::string_view drive1With3Heads = R"(F1 RET S-F1 "3" RET ESC)";
    // This second machine stops before QUIT and shows that the keys do set 3 heads; without it the
    // check for 8 heads below would also pass if they had no effect.
    TestMachine before(twoDrives());
    Program beforeProgram(before.platform());
    before.type("RET");
    before.type(drive1With3Heads);
    EXPECT_EQ(runProgram(beforeProgram), 3);
    EXPECT_EQ(before.disks().controllerGeometry(1), (pc::ControllerGeometry{true, 17, 3}));

    // Status 0 tells that QUIT ended the run, since a used-up script gives 3.
    EXPECT_EQ(run(std::string(drive1With3Heads) + " UP ESC"), 0);

    EXPECT_EQ(machine.platform().memory.getVector(DRIVE_0_TABLE_VECTOR), vector41);
    EXPECT_EQ(machine.platform().memory.getVector(DRIVE_1_TABLE_VECTOR), vector46);
    // The controller is back at the drives' own 4 and 8 heads, not the 3 typed for drive 1.
    EXPECT_EQ(machine.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 17, 4}));
    EXPECT_EQ(machine.disks().controllerGeometry(1), (pc::ControllerGeometry{true, 17, 8}));
    // Both active tables have the retry bits (control byte bits 7 and 6) clear.
    for (unsigned drive = 0; drive < 2; ++drive) {
        std::array<std::uint8_t, 16> table{};
        machine.platform().memory.read(program.drive.activeTableAddress[drive], table);
        EXPECT_EQ(table[8] & 0xC0, 0) << "drive " << drive;
    }
    for (unsigned row = 0; row < 25; ++row) {
        EXPECT_EQ(machine.text(row, 0, 80), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(machine.attribute(row, 0), 0x07) << "row " << row;
        EXPECT_EQ(machine.attribute(row, 79), 0x07) << "row " << row;
    }
}

}  // namespace
}  // namespace korvel
