// --pace through the built program, headless: a paced run takes the drives' time, N times faster
// than real, and a key stops it at the poll that finds it, with no more of the run behind it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/korvel_process.h"

namespace korvel {
namespace {

// AT type 1 (306 cylinders, 4 heads) at interleave 3: the model's verify of a track takes 4.25
// revolutions (three for its sectors, one for sector 1 missed after the head switch, a quarter
// for the cylinder's step), 70.83 ms.
constexpr double TRACK_SECONDS = 4.25 / 60;
constexpr unsigned TRACKS = 306 * 4;

// The elapsed minutes of row 19 ("ELAPSED TIME = 0 HRS. 1.41 MINS.").
double elapsedMinutes(const host::ScreenRecord& screen) {
    return std::stod(screen.text(19, 42, 6));
}

struct PacedRun {
    KorvelRun run;
    double seconds = 0;  // the whole process, on the wall clock
};

PacedRun pacedVerify(const std::string& pace, const std::string& keys) {
    TemporaryMachine machine({"--drive0", "1", "--interleave", "3"});
    EXPECT_EQ(machine.init().exitStatus, 0) << machine.init().standardError;
    const auto start = std::chrono::steady_clock::now();
    PacedRun paced;
    paced.run = runKorvel({.machine = machine.path(),
                           .keys = "ALT-T F5 F1 " + keys,
                           .tail = {"il", "3"},
                           .extraOptions = pace.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--pace", pace}});
    paced.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return paced;
}

TEST(PaceHeadless, ARunPacedNTimesFasterTakesItsTimeOverNAndAKeyStopsItAtThePollThatFindsIt) {
    constexpr unsigned TIMES = 100;  // a track in 0.71 ms of wall time; the whole run 0.87 s
    // The whole run, its elapsed time read at the last poll: 300 cylinders' worth.
    const PacedRun whole = pacedVerify(std::to_string(TIMES), "SNAP:" + std::to_string(TRACKS));
    ASSERT_FALSE(whole.run.screens.empty()) << whole.run.screenError;
    EXPECT_NEAR(elapsedMinutes(whole.run.screens[0]), 1200 * TRACK_SECONDS / 60, 0.02) << whole.run.screens[0].row(19);
    EXPECT_GE(whole.seconds, TRACKS * TRACK_SECONDS / TIMES);

    // A key at the 501st poll: 500 tracks done, then nothing more of the run. Its wall time is
    // theirs (0.35 s), not the whole run's (0.87 s); the screen at the 500th poll shows the 499th.
    const PacedRun stopped = pacedVerify(std::to_string(TIMES), "SNAP:500 BREAK:1");
    ASSERT_FALSE(stopped.run.screens.empty()) << stopped.run.screenError;
    EXPECT_EQ(stopped.run.screens[0].text(16, 23, 9), "124    2 ");
    EXPECT_GE(stopped.seconds, 500 * TRACK_SECONDS / TIMES);
    EXPECT_LT(stopped.seconds, whole.seconds - 400 * TRACK_SECONDS / TIMES)
        << "the run went on after the key: " << stopped.seconds << " s against " << whole.seconds << " s";
}

TEST(PaceHeadless, FastIsTheDefaultAndTheClockStillShowsTheDrivesTime) {
    // The same run without --pace: the same elapsed time on the screen, in a small part of the time.
    const PacedRun fast = pacedVerify("", "SNAP:" + std::to_string(TRACKS));
    ASSERT_FALSE(fast.run.screens.empty()) << fast.run.screenError;
    EXPECT_NEAR(elapsedMinutes(fast.run.screens[0]), 1200 * TRACK_SECONDS / 60, 0.02) << fast.run.screens[0].row(19);
    EXPECT_LT(fast.seconds, TRACKS * TRACK_SECONDS / 10);
}

}  // namespace
}  // namespace korvel
