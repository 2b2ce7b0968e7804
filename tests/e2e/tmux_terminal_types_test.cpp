// The built program on the terminals its users have (tmux emulating each TERM): the same picture
// on every terminal type, nothing but 7-bit bytes outside a UTF-8 locale, NO_COLOR's highlight and
// help window, Ctrl-Z then fg, Ctrl-C.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "help/shipped_help.h"
#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

TEST(TmuxTerminalTypes, EveryTerminalTypeDrawsTheSameMainMenuWithNothingLeftOver) {
    TemporaryMachine machine;
    std::string firstMenu;
    for (const std::string terminalType :
         {"xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100", "vt102", "vt220", "rxvt"}) {
        SCOPED_TRACE(terminalType);
        KorvelInTmux korvel(machine.path(), {}, terminalType);
        ASSERT_TRUE(korvel.pane().waitForText("PRESS ANY KEY TO CONTINUE.")) << korvel.pane().capture();
        korvel.pane().sendKeys({"Enter"});
        ASSERT_TRUE(korvel.pane().waitForText("F8    QUIT")) << korvel.pane().capture();
        ASSERT_TRUE(korvel.pane().waitForText("H-help.")) << korvel.pane().capture();
        const std::string menu = korvel.pane().capture();
        EXPECT_EQ(menu.find("$<"), std::string::npos) << "padding printed:\n" << menu;
        EXPECT_EQ(menu.find("Hard Disk Preparation"), std::string::npos) << "the title screen left behind:\n" << menu;
        EXPECT_EQ(menu.find("PRESS ANY KEY"), std::string::npos) << menu;
        if (firstMenu.empty()) firstMenu = menu;
        EXPECT_EQ(menu, firstMenu);
        korvel.pane().sendKeys({"F8"});
        EXPECT_EQ(korvel.exitStatus(), 0) << korvel.pane().capture();
    }
}

TEST(TmuxTerminalTypes, OutsideUtf8OnlySevenBitBytesReachTheTerminalAndTheBoxesAreDrawn) {
    TemporaryMachine machine;
    for (const std::string terminalType : {"screen", "vt100"}) {
        SCOPED_TRACE(terminalType);
        TemporaryDirectory place;
        place.write("c/.keep", "");
        // It starts on Enter, once everything the pane shows is being recorded.
        TmuxSession pane("read go; cd " + shellQuoted(place.path() + "/c") + " && LC_ALL=C " +
                             korvelEnvironment(place.path()) + " " + shellQuoted(KORVEL_BINARY) + " --machine " +
                             shellQuoted(machine.path()) + "; exec sleep 600",
                         terminalType);
        pane.recordOutput(place.path() + "/sent");
        pane.sendKeys({"Enter"});
        ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
        pane.sendKeys({"Enter"});
        ASSERT_TRUE(pane.waitForText("H-help.")) << pane.capture();
        // The main menu's box, its corner in the line-drawing set (tmux shows the set as SO ... SI).
        EXPECT_NE(pane.capture(true).find("\x0elqqqq"), std::string::npos) << pane.capture(true);
        EXPECT_NE(pane.capture().find("x F1    DISPLAY/MODIFY DISK PARAMETERS"), std::string::npos) << pane.capture();
        std::string sent;
        for (int tries = 0; tries < 100 && sent.find("H-help.") == std::string::npos; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sent = place.read("sent");
        }
        ASSERT_NE(sent.find("MAIN MENU"), std::string::npos) << sent;
        for (std::size_t at = 0; at < sent.size(); ++at) {
            ASSERT_LT(static_cast<unsigned char>(sent[at]), 0x80u) << "byte " << at << " of " << sent;
        }
    }
}

// The SGR parameters in force where `text` starts in a capture with attributes.
std::string renditionBefore(const std::string& capture, const std::string& text) {
    const std::size_t at = capture.find(text);
    if (at == std::string::npos) return "(not shown)";
    const std::size_t lineStart = capture.rfind('\n', at) + 1;
    const std::size_t last = capture.rfind("\x1b[", at);
    if (last == std::string::npos || last < lineStart) return "";
    return capture.substr(last, at - last);
}

// The shell command that runs korvel with NO_COLOR set, its drive C: in `place`.
std::string withNoColour(const TemporaryMachine& machine, const TemporaryDirectory& place) {
    return "cd " + shellQuoted(place.path() + "/c") + " && NO_COLOR=1 LANG=C.UTF-8 " + korvelEnvironment(place.path()) +
           " " + shellQuoted(KORVEL_BINARY) + " --machine " + shellQuoted(machine.path()) + "; exec sleep 600";
}

TEST(TmuxTerminalTypes, NoColourDrawsTheHighlightApartWithoutAnyColour) {
    TemporaryMachine machine;
    TemporaryDirectory place;
    place.write("c/.keep", "");
    TmuxSession pane(withNoColour(machine, place), "xterm-256color");
    ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForText("H-help.")) << pane.capture();
    const std::string shown = pane.capture(true);
    // tmux writes the terminal's own colours as 39 and 49; any other colour would be the program's.
    for (std::size_t at = shown.find("\x1b["); at != std::string::npos; at = shown.find("\x1b[", at + 1)) {
        std::istringstream codes(shown.substr(at + 2, shown.find('m', at) - at - 2));
        for (std::string code; std::getline(codes, code, ';');) {
            const int value = code.empty() ? 0 : std::stoi(code);
            EXPECT_TRUE(value < 30 || value == 39 || value == 49) << "colour " << value;
        }
    }
    // The highlighted item (F1) is light on dark, the others reversed as the text around them.
    EXPECT_EQ(renditionBefore(shown, "F2    ENTER BAD TRACK DATA"), "\x1b[7m ") << shown;
    EXPECT_EQ(renditionBefore(shown, "F1    DISPLAY/MODIFY").find("[7m"), std::string::npos) << shown;
}

// Whether each cell of a row of a capture with attributes is drawn reversed (the row's cells in
// order, a UTF-8 glyph one cell; cells past the row's end are not).
std::vector<bool> reversedCells(const std::string& row, std::size_t cells) {
    std::vector<bool> reversed;
    bool on = false;
    for (std::size_t at = 0; at < row.size() && reversed.size() < cells;) {
        if (row.compare(at, 2, "\x1b[") == 0) {
            const std::size_t end = row.find('m', at);
            std::istringstream codes(row.substr(at + 2, end - at - 2));
            for (std::string code; std::getline(codes, code, ';');) {
                if (code.empty() || code == "0") on = false;
                if (code == "7") on = true;
                if (code == "27") on = false;
            }
            at = end + 1;
            continue;
        }
        if ((static_cast<unsigned char>(row[at]) & 0xC0) != 0x80) reversed.push_back(on);
        ++at;
    }
    reversed.resize(cells, false);
    return reversed;
}

TEST(TmuxTerminalTypes, NoColourDrawsTheHelpWindowAsOneEvenBlock) {
    TemporaryMachine machine;
    TemporaryDirectory place;
    place.write("c/hlpa.txt", shippedHelp());
    TmuxSession pane(withNoColour(machine, place), "xterm-256color");
    ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForText("H-help.")) << pane.capture();
    pane.sendText("H");
    ASSERT_TRUE(pane.waitForText("ON-LINE HELP")) << pane.capture();
    ASSERT_TRUE(pane.waitForText("more...")) << pane.capture();
    // Inside the frame (rows 3 to 22, columns 39 to 78): text and filler alike, as in colour.
    std::istringstream rows(pane.capture(true));
    std::string row;
    std::optional<bool> windowReversed;
    for (int number = 0; std::getline(rows, row); ++number) {
        if (number < 3 || number > 22) continue;
        const std::vector<bool> cells = reversedCells(row, 79);
        if (!windowReversed) windowReversed = cells[39];
        for (std::size_t column = 39; column < cells.size(); ++column) {
            EXPECT_EQ(cells[column], *windowReversed) << "row " << number << ", column " << column << ": " << row;
        }
    }
    EXPECT_TRUE(windowReversed.has_value()) << pane.capture(true);
}

// korvel started from an interactive shell, as a user starts it, at its main menu.
struct KorvelAtTheMainMenu {
    TemporaryMachine machine;
    KorvelFromAShell shell{machine.path()};
    TmuxSession& pane = shell.pane();

    bool atTheMainMenu() {
        if (!shell.start()) return false;
        pane.sendKeys({"Enter"});
        return pane.waitForText("H-help.");
    }
    bool statusIs(int status) { return shell.statusIs(status); }
};

TEST(TmuxTerminalTypes, CtrlZGivesTheShellItsTerminalAndFgBringsTheScreenBackWhole) {
    KorvelAtTheMainMenu korvel;
    TmuxSession& pane = korvel.pane;
    ASSERT_TRUE(korvel.atTheMainMenu()) << pane.capture();
    const std::string menu = pane.capture();

    pane.sendKeys({"C-z"});
    ASSERT_TRUE(pane.waitForText("Stopped")) << pane.capture();
    EXPECT_EQ(pane.display("#{alternate_on}"), "0") << "the shell's own screen";
    EXPECT_EQ(pane.display("#{cursor_flag}"), "1");

    pane.sendText("fg");
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForText("H-help.")) << pane.capture();
    EXPECT_EQ(pane.display("#{alternate_on}"), "1");
    EXPECT_EQ(pane.capture(), menu) << "drawn again whole";
    // The keys are the program's again: F8 quits, and fg gives its status.
    pane.sendKeys({"F8"});
    EXPECT_TRUE(korvel.statusIs(0)) << pane.capture();
}

TEST(TmuxTerminalTypes, CtrlCEndsTheProgramWithStatus130AndTheShellGetsItsTerminalBack) {
    KorvelAtTheMainMenu korvel;
    ASSERT_TRUE(korvel.atTheMainMenu()) << korvel.pane.capture();
    korvel.pane.sendKeys({"C-c"});
    EXPECT_TRUE(korvel.statusIs(130)) << korvel.pane.capture();
    EXPECT_EQ(korvel.pane.display("#{alternate_on}"), "0");
    EXPECT_EQ(korvel.pane.display("#{cursor_flag}"), "1");
    // Line editing and echo are back: what is typed shows at the prompt.
    korvel.pane.sendText("echo typed");
    EXPECT_TRUE(korvel.pane.waitForText("prompt> echo typed")) << korvel.pane.capture();
}

}  // namespace
}  // namespace korvel
