// --pace in a real terminal (tmux): a paced run's elapsed time counts up on the screen while it
// runs, and a key typed during it stops it at the next track.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

// Waits (a few seconds at most) until the screen's elapsed minutes exceed `than`; gives them, or 0.
double elapsedAbove(TmuxSession& pane, double than) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string screen = pane.capture();
        const std::size_t at = screen.find("ELAPSED TIME = 0 HRS. ");
        if (at != std::string::npos) {
            const double minutes = std::stod(screen.substr(at + 22, 5));
            if (minutes > than) return minutes;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

TEST(PaceTmux, TheElapsedTimeCountsUpLiveAndATypedKeyStopsTheRun) {
    // AT type 1 at interleave 3: a verify takes 70.8 ms a track, 87 s a pass; two passes at ten
    // times real speed 17 s, the elapsed time shown every 20 cylinders (0.09 minutes of the
    // drive's time).
    TemporaryMachine machine({"--drive0", "1", "--interleave", "3"});
    ASSERT_EQ(machine.init().exitStatus, 0) << machine.init().standardError;
    KorvelInTmux korvel(machine.path(), {"il", "3"}, "screen", {"--pace", "10"});
    ASSERT_TRUE(korvel.pane().waitForText("F8    QUIT")) << korvel.pane().capture();
    korvel.pane().sendKeys({"F5"});
    ASSERT_TRUE(korvel.pane().waitForText("F1   NON-DEST. VERIFY")) << korvel.pane().capture();
    korvel.pane().sendKeys({"F1"});
    // The elapsed time moves on by itself, twice, while nothing is typed.
    const double first = elapsedAbove(korvel.pane(), 0);
    ASSERT_GT(first, 0) << korvel.pane().capture();
    ASSERT_GT(elapsedAbove(korvel.pane(), first), first) << korvel.pane().capture();
    const auto typed = std::chrono::steady_clock::now();
    korvel.pane().sendKeys({"Space"});
    // The run ends at the next track's poll and the main menu comes back, long before the
    // run's other six seconds.
    ASSERT_TRUE(korvel.pane().waitForText("F8    QUIT")) << korvel.pane().capture();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count(), 3.0);
    korvel.pane().sendKeys({"F8"});
    EXPECT_EQ(korvel.exitStatus(), 0);
}

}  // namespace
}  // namespace korvel
