// The built program run unattended from its command line and a command file, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/korvel_process.h"

namespace korvel {
namespace {

TEST(CommandsHeadless, VerifyFromTheCommandLineThenTheMainMenu) {
    // The default machine's drive has physical defects for the verify to find.
    TemporaryMachine machine;
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "F6 SNAP", .tail = {"nt"}});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_GE(run.screens.size(), 1u) << run.screenError;
    // F6 was taken by the main menu: the results of the verify.
    const host::ScreenRecord& results = run.screens[0];
    EXPECT_EQ(results.text(4, 28, 15), "DISPLAY RESULTS");
    EXPECT_EQ(results.text(7, 21, 11), "THERE WERE ");
    EXPECT_NE(results.text(7, 32, 2), "0 ") << results.row(7);
}

TEST(CommandsHeadless, CommandFileSetsTheParametersShownOnTheParameterScreen) {
    TemporaryMachine machine;
    TemporaryDirectory driveC;
    driveC.write("SETUP.CMD", "il 3\r\nnp 1\r\n");
    const KorvelRun run = runKorvel(
        {.machine = machine.path(), .keys = "F1 SNAP", .tail = {"cf", "setup"}, .workingDirectory = driveC.path()});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_GE(run.screens.size(), 1u) << run.screenError;
    const host::ScreenRecord& parameters = run.screens[0];
    EXPECT_EQ(parameters.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
    EXPECT_EQ(parameters.text(10, 39, 2), "1 ") << parameters.row(10);  // F7 verifies per format
    EXPECT_EQ(parameters.text(11, 24, 2), "3 ") << parameters.row(11);  // F8 interleave
}

TEST(CommandsHeadless, TheSampleVerifyCommandFileRunsTheVerify) {
    TemporaryMachine machine;
    TemporaryDirectory driveC;
    std::filesystem::copy_file(std::string(KORVEL_SOURCE_DIR) + "/share/verify.cmd", driveC.path() + "/verify.cmd");
    const KorvelRun run = runKorvel(
        {.machine = machine.path(), .keys = "F6 SNAP", .tail = {"cf", "verify"}, .workingDirectory = driveC.path()});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_GE(run.screens.size(), 1u) << run.screenError;
    EXPECT_EQ(run.screens[0].text(4, 28, 15), "DISPLAY RESULTS");
    EXPECT_NE(run.screens[0].text(7, 32, 2), "0 ") << run.screens[0].row(7);
}

}  // namespace
}  // namespace korvel
