// The format and surface-test engine through the built program, headless, on machines made by
// korvel-machine: formatting at an interleave, marking the maker's bad tracks, and a verify that
// finds the drive's defects.
#include <gtest/gtest.h>

#include <string>

#include "support/korvel_process.h"

namespace korvel {
namespace {

std::string show(const TemporaryMachine& machine) {
    const ProcessResult shown = runProcess({KORVEL_MACHINE_BINARY, "show", machine.path()}, machine.path());
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
    return shown.standardOutput;
}

// The maker's list of the default machine's drive, typed on the bad-track screen as head,cylinder.
const char* const MAKERS_LIST_KEYS = "F2 F1 \"1,102\" RET \"0,217\" RET \"3,347\" RET \"2,411\" RET "
                                     "\"0,488\" RET \"1,530\" RET ESC";

TEST(TestEngineHeadless, FormatsEveryTrackWithTheInterleaveChosen) {
    TemporaryMachine machine({"--interleave", "5"});
    ASSERT_NE(show(machine).find("interleave found: 5 (2460 tracks)"), std::string::npos);
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "F5 F4 \"y\" RET F8", .tail = {"il", "3"}});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string state = show(machine);
    EXPECT_NE(state.find("2460 of 2460 tracks formatted; interleave found: 3 (2460 tracks)"), std::string::npos)
        << state;
    EXPECT_NE(state.find("tracks flagged bad (cylinder/head): none"), std::string::npos) << state;
}

TEST(TestEngineHeadless, FormattingMarksTheMakersBadTracks) {
    TemporaryMachine machine;
    const KorvelRun run = runKorvel(
        {.machine = machine.path(), .keys = std::string(MAKERS_LIST_KEYS) + " F5 F4 \"y\" RET F8", .tail = {"il", "3"}});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string state = show(machine);
    EXPECT_NE(state.find("tracks flagged bad (cylinder/head): 102/1 217/0 347/3 411/2 488/0 530/1"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("interleave found: 3"), std::string::npos) << state;
}

TEST(TestEngineHeadless, AVerifyListsExactlyTheDefectiveTracks) {
    TemporaryMachine machine;
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET F5 F1 F6 SNAP ESC F8"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_GE(run.screens.size(), 1u) << run.screenError;
    const host::ScreenRecord& results = run.screens[0];
    EXPECT_EQ(results.text(7, 21, 29), "THERE WERE 6 ERRORS DETECTED ") << results.row(7);
    const char* const found[][2] = {{"1", "102"}, {"0", "217"}, {"3", "347"},
                                    {"2", "411"}, {"0", "488"}, {"1", "530"}};
    for (unsigned k = 0; k < 6; ++k) {
        EXPECT_EQ(results.text(13 + k, 4, 6), std::string(found[k][0]) + "  " + found[k][1]) << results.row(13 + k);
    }
    EXPECT_EQ(results.text(19, 4, 6), "      ") << results.row(19);
    EXPECT_EQ(results.text(13, 14, 6), "      ") << results.row(13);
    // A verify leaves the drive's format as it was.
    EXPECT_NE(show(machine).find("tracks flagged bad (cylinder/head): none"), std::string::npos);
}

TEST(TestEngineHeadless, ASnapAfterTheKeyThatStartsARunShowsTheScreenWhereTheRunWaitsForItsKey) {
    // Every track of the first 18 cylinders is unreadable: the verify stops at its 70th error track
    // and waits for a key, after a poll before each of those tracks.
    TemporaryDirectory files;
    std::string defects;
    for (unsigned cylinder = 0; cylinder < 18; ++cylinder) {
        for (unsigned head = 0; head < 4; ++head) {
            defects += std::to_string(cylinder) + " " + std::to_string(head) + " * ecc\n";
        }
    }
    TemporaryMachine machine({"--defects0", files.write("defects.txt", defects)});
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET F5 F1 SNAP RET SNAP F8"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_EQ(run.screens.size(), 3u) << run.screenError;  // the two SNAPs and the end
    const host::ScreenRecord& stopped = run.screens[0];
    EXPECT_EQ(stopped.text(21, 15, 23), "TESTING WAS TERMINATED!") << stopped.row(21);
    EXPECT_EQ(stopped.text(22, 15, 27), "DRIVE NOT SUITABLE FOR USE.") << stopped.row(22);
    EXPECT_EQ(stopped.text(12, 25, 28), "CURRENT NO. OF BAD TRACKS 70") << stopped.row(12);
    EXPECT_EQ(run.screens[1].text(5, 30, 9), "MAIN MENU") << "the key taken, the next wait is the main menu's";
}

TEST(TestEngineHeadless, ASnapWithAPollCountShowsTheRunInProgress) {
    TemporaryMachine machine;
    // The third poll comes before the third track: the location field shows the second.
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET F5 F1 SNAP:3 BREAK F8"});
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    ASSERT_EQ(run.screens.size(), 2u) << run.screenError;  // the SNAP and the end
    const host::ScreenRecord& running = run.screens[0];
    EXPECT_EQ(running.text(0, 33, 12), "PERFORM TEST") << running.row(0);
    EXPECT_EQ(running.text(16, 23, 9), "0      1 ") << running.row(16);
}

}  // namespace
}  // namespace korvel
