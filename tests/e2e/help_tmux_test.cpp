// The help window in a real terminal (tmux): paging with the arrows, top and bottom, and Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "help/shipped_help.h"
#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {


// The shown lines of the main menu's section (marker lines left out), and the line where the
// help of F1 begins.
struct MainMenuHelp {
    std::vector<std::string> lines;
    std::size_t firstItemLine = 0;
};

MainMenuHelp mainMenuHelp(const std::string& help) {
    MainMenuHelp section;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "==") break;
        if (line == "@@1") section.firstItemLine = section.lines.size();
        if (line.rfind("@@", 0) == 0) continue;
        section.lines.push_back(line);
    }
    return section;
}

std::string rowOf(const std::string& capture, std::size_t row) {
    std::istringstream in(capture);
    std::string line;
    for (std::size_t at = 0; at <= row && std::getline(in, line); ++at) {
    }
    return line;
}

// Waits (a few seconds at most) until the window's first text row shows `text`.
bool firstRowShows(TmuxSession& pane, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (rowOf(pane.capture(), 4).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(HelpTmux, ArrowsTopBottomAndEscapeWorkInTheWindow) {
    const std::string help = shippedHelp();
    const MainMenuHelp section = mainMenuHelp(help);
    ASSERT_GT(section.lines.size(), 2 * 18u + section.firstItemLine) << "the section spans three pages";
    TemporaryMachine machine;
    TemporaryDirectory driveC;
    driveC.write("hlpa.txt", help);
    TmuxSession pane("cd '" + driveC.path() + "' && LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 '" +
                     std::string(KORVEL_BINARY) + "' --machine '" + machine.path() + "'; exec sleep 600");
    ASSERT_TRUE(pane.waitForText("PRESS ANY KEY TO CONTINUE.")) << pane.capture();
    pane.sendKeys({"Enter"});
    ASSERT_TRUE(pane.waitForText("MAIN MENU")) << pane.capture();

    pane.sendText("H");
    ASSERT_TRUE(pane.waitForText("ON-LINE HELP")) << pane.capture();
    EXPECT_TRUE(firstRowShows(pane, section.lines[section.firstItemLine])) << pane.capture();
    EXPECT_TRUE(pane.waitForText("more...")) << pane.capture();

    pane.sendKeys({"Down"});
    EXPECT_TRUE(firstRowShows(pane, section.lines[section.firstItemLine + 18])) << pane.capture();
    pane.sendKeys({"Up"});
    EXPECT_TRUE(firstRowShows(pane, section.lines[section.firstItemLine])) << pane.capture();
    pane.sendText("t");
    EXPECT_TRUE(firstRowShows(pane, section.lines[0])) << pane.capture();
    pane.sendText("b");
    EXPECT_TRUE(firstRowShows(pane, section.lines[section.lines.size() - 18])) << pane.capture();
    EXPECT_EQ(rowOf(pane.capture(), 22).find("more..."), std::string::npos) << pane.capture();

    pane.sendKeys({"Escape"});
    // The item that the window covered is whole again.
    EXPECT_TRUE(pane.waitForText("F1    DISPLAY/MODIFY DISK PARAMETERS")) << pane.capture();
    EXPECT_EQ(pane.capture().find("ON-LINE HELP"), std::string::npos) << pane.capture();
}

}  // namespace
}  // namespace korvel
