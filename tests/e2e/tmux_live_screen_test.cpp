// The built program in a real terminal (tmux) while the machine works and as it ends: a format
// pass, which reads no key, shown as it runs and drawn again after Ctrl-Z, fg and a resize; the
// screen QUIT leaves on terminals without an alternate screen; where a parked cursor rests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

using Steady = std::chrono::steady_clock;

// The text at (row, column) of a plain capture, or nothing when the row is shorter.
std::string textAt(const std::string& capture, std::size_t row, std::size_t column, std::size_t length) {
    std::istringstream in(capture);
    std::string line;
    for (std::size_t i = 0; i <= row; ++i) {
        if (!std::getline(in, line)) return {};
    }
    return column < line.size() ? line.substr(column, length) : std::string();
}

// Waits until `shown` holds for the pane's capture, `limit` at most; the seconds it took, or -1.
double secondsUntil(TmuxSession& pane, const std::function<bool(const std::string&)>& shown,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto start = Steady::now();
    while (Steady::now() - start < limit) {
        if (shown(pane.capture())) return std::chrono::duration<double>(Steady::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The formatting notice and the pass counter of a format pass, the screen's top left cell at
// (top, left).
std::function<bool(const std::string&)> formatPassShown(std::size_t top = 0, std::size_t left = 0) {
    return [top, left](const std::string& capture) {
        return textAt(capture, top + 10, left + 26, 25) == "HARD DRIVE NOW FORMATTING" &&
               textAt(capture, top + 15, left + 46, 3) == "FMT" && textAt(capture, top + 16, left + 47, 1) == "1";
    };
}

TEST(TmuxLiveScreen, AFormatPassIsShownAsItRunsAndDrawnAgainAfterCtrlZFgAndAResize) {
    // AT type 1 at five times real speed: the pass over its 1224 tracks takes about 20 s, and it
    // reads no key.
    TemporaryMachine machine({"--drive0", "1", "--interleave", "3"});
    ASSERT_EQ(machine.init().exitStatus, 0) << machine.init().standardError;
    KorvelFromAShell shell(machine.path());
    TmuxSession& pane = shell.pane();
    ASSERT_TRUE(shell.start({"--pace", "5"})) << pane.capture();
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForText("F8    QUIT")) << pane.capture();
    pane.sendKeys({"F5"});
    ASSERT_TRUE(pane.waitForText("F4   FORMAT DRIVE")) << pane.capture();
    pane.sendKeys({"F4"});
    ASSERT_TRUE(pane.waitForText("continue? (y/n)")) << pane.capture();
    pane.sendText("y");
    pane.sendKeys({"Enter"});
    ASSERT_GE(secondsUntil(pane, formatPassShown()), 0) << "the pass as it runs:\n" << pane.capture();

    pane.sendKeys({"C-z"});
    ASSERT_TRUE(pane.waitForText("Stopped")) << pane.capture();
    EXPECT_EQ(pane.display("#{alternate_on}"), "0") << "the shell's own screen";
    pane.sendText("fg");
    pane.sendKeys({"Enter"});
    const double redrawn = secondsUntil(pane, formatPassShown());
    ASSERT_GE(redrawn, 0) << "drawn again during the pass:\n" << pane.capture();
    EXPECT_LT(redrawn, 1.0);
    EXPECT_EQ(pane.display("#{alternate_on}"), "1");
    EXPECT_EQ(pane.capture().find("Stopped"), std::string::npos) << "the shell's text gone:\n" << pane.capture();

    // A larger terminal: the screen centred, three rows down and ten columns in.
    pane.resize(100, 31);
    const double centred = secondsUntil(pane, formatPassShown(3, 10));
    ASSERT_GE(centred, 0) << "drawn again after the resize:\n" << pane.capture();
    EXPECT_LT(centred, 1.0);
    EXPECT_EQ(textAt(pane.capture(), 3, 10 + 33, 12), "PERFORM TEST") << pane.capture();
    EXPECT_EQ(textAt(pane.capture(), 0, 0, 100).find_first_not_of(' '), std::string::npos) << "the rest cleared";
}

TEST(TmuxLiveScreen, OnTerminalsWithoutAnAlternateScreenQuitLeavesNoCellOfTheMainMenu) {
    TemporaryMachine machine;
    const struct {
        const char* terminalType;
        bool hidesTheCursor;
    } cases[] = {{"linux", true}, {"vt220", true}, {"vt100", false}, {"vt102", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminalType);
        KorvelInTmux korvel(machine.path(), {}, c.terminalType);
        TmuxSession& pane = korvel.pane();
        ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
        pane.sendKeys({"Enter"});
        ASSERT_TRUE(pane.waitForText("H-help.")) << pane.capture();
        // The results screen parks its cursor below the last row: hidden, or in the bottom right
        // cell where the terminal cannot hide it.
        pane.sendKeys({"F6"});
        ASSERT_TRUE(pane.waitForText("DISPLAY RESULTS")) << pane.capture();
        ASSERT_TRUE(pane.waitForText("ESC-exit.  H-help.")) << pane.capture();
        if (c.hidesTheCursor) {
            EXPECT_EQ(pane.display("#{cursor_flag}"), "0");
        } else {
            EXPECT_EQ(pane.display("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 79,24");
        }
        pane.sendKeys({"Escape"});
        ASSERT_TRUE(pane.waitForText("F8    QUIT")) << pane.capture();
        const std::string menu = pane.capture();
        pane.sendKeys({"F8"});
        EXPECT_EQ(korvel.exitStatus(), 0) << pane.capture();
        EXPECT_EQ(pane.display("#{alternate_on}"), "0");
        // Nothing of the menu's text, and none of its light grey background (ANSI 47).
        const std::string left = pane.capture();
        EXPECT_EQ(left.find_first_not_of(" \n"), std::string::npos) << "left on screen:\n" << left << "\nthe menu:\n" << menu;
        const std::string rendition = pane.capture(true);
        for (std::size_t at = rendition.find("\x1b["); at != std::string::npos; at = rendition.find("\x1b[", at + 1)) {
            std::istringstream codes(rendition.substr(at + 2, rendition.find('m', at) - at - 2));
            for (std::string code; std::getline(codes, code, ';');) EXPECT_NE(code, "47") << rendition;
        }
    }
}

}  // namespace
}  // namespace korvel
