// The built program in a real terminal (tmux): the title screen, keys, a terminal that is too
// small, and the terminal's modes after the program ends and after SIGTERM.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

std::vector<std::string> rowsOf(const std::string& capture) {
    std::vector<std::string> rows;
    std::istringstream in(capture);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

// The text at (row, column) of a plain capture (rows of ASCII).
std::string textAt(const std::string& capture, std::size_t row, std::size_t column, std::size_t length) {
    const auto rows = rowsOf(capture);
    if (row >= rows.size() || column >= rows[row].size()) return {};
    return rows[row].substr(column, length);
}

// Whether, in a capture with attributes, `text` is drawn in the given ANSI colours: the last
// foreground and background codes of the SGR sequences before it.
bool drawnIn(const std::string& capture, const std::string& text, int foreground, int background) {
    const std::size_t at = capture.find(text);
    if (at == std::string::npos) return false;
    int shownForeground = -1;
    int shownBackground = -1;
    for (std::size_t start = capture.find("\x1b["); start < at; start = capture.find("\x1b[", start + 1)) {
        const std::size_t end = capture.find('m', start);
        if (end == std::string::npos || end > at) break;
        std::istringstream codes(capture.substr(start + 2, end - start - 2));
        for (std::string code; std::getline(codes, code, ';');) {
            const int value = code.empty() ? 0 : std::stoi(code);
            if (value == 0) shownForeground = shownBackground = -1;
            if (value >= 30 && value <= 37) shownForeground = value - 30;
            if (value >= 40 && value <= 47) shownBackground = value - 40;
        }
    }
    return shownForeground == foreground && shownBackground == background;
}

void expectTerminalPutBack(KorvelInTmux& korvel) {
    const std::string modes = korvel.terminalModes();
    EXPECT_TRUE(inNormalMode(modes)) << modes;
    EXPECT_EQ(korvel.pane().display("#{cursor_flag}"), "1") << "the cursor is shown";
    EXPECT_EQ(korvel.pane().display("#{alternate_on}"), "0") << "the normal screen is back";
}

TEST(TmuxTerminal, TitleScreenThenAKeyThenQuitLeavesTheTerminalAsItWas) {
    TemporaryMachine machine;
    for (const std::string terminalType : {"screen", "xterm-256color"}) {
        SCOPED_TRACE(terminalType);
        KorvelInTmux korvel(machine.path(), {}, terminalType);
        ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
        const std::string title = korvel.pane().capture();
        EXPECT_EQ(textAt(title, 3, 20, 17), "           KORVEL") << title;
        EXPECT_EQ(textAt(title, 4, 20, 31), "A Hard Disk Preparation Utility") << title;
        EXPECT_EQ(textAt(title, 24, 20, 26), "PRESS ANY KEY TO CONTINUE.") << title;
        // normalText 71h: IBM blue (1) is ANSI blue (4), on IBM white (7), ANSI white (7).
        EXPECT_TRUE(drawnIn(korvel.pane().capture(true), "A Hard Disk", 4, 7)) << korvel.pane().capture(true);
        korvel.pane().sendKeys({"Enter"});
        ASSERT_TRUE(korvel.pane().waitForText("KORVEL,  AT Version 1.3d")) << korvel.pane().capture();
        // Up from the first item wraps to F8 QUIT; Enter runs it.
        korvel.pane().sendKeys({"Up"});
        korvel.pane().sendKeys({"Enter"});
        EXPECT_EQ(korvel.exitStatus(), 0) << korvel.pane().capture();
        expectTerminalPutBack(korvel);
    }
}

TEST(TmuxTerminal, FunctionKeyQuitsFromTheMainMenu) {
    TemporaryMachine machine;
    KorvelInTmux korvel(machine.path());
    ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
    korvel.pane().sendKeys({"Escape"});  // a lone Escape is a key too
    ASSERT_TRUE(korvel.pane().waitForText("MAIN MENU")) << korvel.pane().capture();
    korvel.pane().sendKeys({"F8"});
    EXPECT_EQ(korvel.exitStatus(), 0) << korvel.pane().capture();
}

TEST(TmuxTerminal, SigtermEndsTheProgramAndPutsTheTerminalBack) {
    TemporaryMachine machine;
    KorvelInTmux korvel(machine.path());
    ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
    EXPECT_EQ(korvel.pane().display("#{alternate_on}"), "1");
    korvel.terminate();
    EXPECT_EQ(korvel.exitStatus(), 128 + 15);
    expectTerminalPutBack(korvel);
}

TEST(TmuxTerminal, ATooSmallTerminalIsToldSoAndTheScreenComesBackWhenItGrows) {
    TemporaryMachine machine;
    KorvelInTmux korvel(machine.path());
    ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
    korvel.pane().resize(70, 20);
    ASSERT_TRUE(korvel.pane().waitForText("needs a terminal of at least 80 x 25")) << korvel.pane().capture();
    EXPECT_TRUE(korvel.pane().waitForText("This one is 70 x 20.")) << korvel.pane().capture();
    korvel.pane().sendKeys({"Enter"});  // not taken while the screen cannot be seen
    korvel.pane().resize(80, 25);
    ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
    EXPECT_EQ(textAt(korvel.pane().capture(), 3, 20, 17), "           KORVEL");
    korvel.pane().sendKeys({"Enter"});
    EXPECT_TRUE(korvel.pane().waitForText("MAIN MENU")) << korvel.pane().capture();
}

}  // namespace
}  // namespace korvel
