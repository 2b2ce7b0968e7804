// DISPLAY/MODIFY PARAMETERS through the built program, headless: the values of the drive's type
// beside the ROM values, and typed values that the emulated controller then works with.
#include <gtest/gtest.h>

#include <string>

#include "support/korvel_process.h"

namespace korvel {
namespace {

struct Shown {
    unsigned row;
    unsigned column;
    std::string text;
};

void expectShown(const host::ScreenRecord& screen, const std::vector<Shown>& cells) {
    for (const Shown& cell : cells) {
        EXPECT_EQ(screen.text(cell.row, cell.column, static_cast<unsigned>(cell.text.size())), cell.text)
            << screen.row(cell.row);
    }
}

TEST(DriveParameterScreenHeadless, ShowsTheDrivesTypeValuesBesideTheRomValues) {
    TemporaryMachine machine;  // one drive of AT type 2: 615 cylinders, 4 heads, precompensation 300
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET F1 SNAP ESC F8"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_GE(run.screens.size(), 1u) << run.screenError;
    const host::ScreenRecord& screen = run.screens[0];
    expectShown(screen, {{1, 26, "DISPLAY/MODIFY PARAMETERS"},
                         {7, 35, "ROM VALUE: 17 ACTIVE VALUE: 17"},
                         {8, 35, "ROM VALUE: 0  ACTIVE VALUE: 0"},
                         {9, 31, "3 "},
                         {11, 24, "2 "},
                         {13, 35, "615 "},
                         {14, 22, "4 "},
                         {15, 30, "615 "},
                         {16, 48, "300 "},
                         {17, 38, "2 "}});
    EXPECT_EQ(screen.attribute(4, 30), 0x47) << "drive 0 current";
    EXPECT_EQ(screen.attribute(5, 38), 0x47) << "retries disabled at start-up";
}

TEST(DriveParameterScreenHeadless, TypedValuesAreWhatTheControllerWorksWith) {
    // A drive of 10 cylinders and 2 heads behind CMOS type 1 (306 x 4), never formatted.
    TemporaryMachine machine({"--drive0", "10x2", "--unformatted"});
    // Cylinders, heads and 9 sectors per track typed, then the drive formatted with them; then the
    // type's 17 sectors again and a verify, which finds the 8 missing sectors on every track.
    const KorvelRun run = runKorvel(
        {.machine = machine.path(),
         .keys = R"(RET F1 F10 "10" RET S-F1 "2" RET F4 "9" RET SNAP ESC F5 F4 "y" RET )"
                 R"(F1 F4 "17" RET ESC F5 F1 F6 SNAP ESC F8)"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_GE(run.screens.size(), 2u) << run.screenError;
    expectShown(run.screens[0], {{13, 35, "10 "}, {14, 22, "2 "}, {7, 35, "ROM VALUE: 17 ACTIVE VALUE: 9 "}});

    const ProcessResult shown = runProcess({KORVEL_MACHINE_BINARY, "show", machine.path()}, machine.path());
    EXPECT_NE(shown.standardOutput.find("20 of 20 tracks formatted"), std::string::npos) << shown.standardOutput;
    expectShown(run.screens[1], {{7, 21, "THERE WERE 20 ERRORS DETECTED"}});
}

}  // namespace
}  // namespace korvel
