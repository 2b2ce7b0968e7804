// A run's work lasts once it is over: FORMAT DRIVE runs to its end in a terminal (tmux) and the
// program, back at the main menu, is ended there the ways a user or the system ends it: the
// terminal closed (SIGHUP), Ctrl-C, SIGTERM, even SIGKILL. Afterwards korvel-machine show finds
// every track at the run's interleave, and the image reads zeros throughout.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

enum class Way { CLOSE_TERMINAL, CONTROL_C, SIGNAL };

struct EndCase {
    const char* name;
    Way way;
    int signal;  // for Way::SIGNAL
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

bool gone(int pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) != 0) return true;
        std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
        std::string ignored;
        char state = 0;
        if (status >> ignored >> ignored >> state && state == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class DurableRunEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DurableRunEnd, AFormatKeepsEveryTrackWhenTheProgramIsEndedAtTheMainMenu) {
    if (::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
    const EndCase& end = GetParam();
    // AT type 1, formatted by its maker at interleave 3, its data not zeros.
    TemporaryMachine machine({"--drive0", "1"});
    const std::string image = machine.path() + "/drive0.img";
    const auto bytes = std::filesystem::file_size(image);
    {
        std::ofstream data(image, std::ios::binary | std::ios::in | std::ios::out);
        const std::string piece(1 << 16, '\xE5');
        for (std::uintmax_t at = 0; at < bytes; at += piece.size()) data.write(piece.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(piece.size(), bytes - at)));
    }
    std::optional<KorvelInTmux> korvel;
    korvel.emplace(machine.path(), std::vector<std::string>{"il", "2", "fm"});
    const auto pid = korvel->pane().childProcess();
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(korvel->pane().waitForText("KORVEL,  AT Version 1.3d")) << korvel->pane().capture();
    switch (end.way) {
        case Way::CLOSE_TERMINAL: korvel.reset(); break;  // the server goes, and the terminal with it
        case Way::CONTROL_C: korvel->pane().sendKeys({"C-c"}); break;
        case Way::SIGNAL: ::kill(*pid, end.signal); break;
    }
    ASSERT_TRUE(gone(*pid)) << "korvel still runs";

    const ProcessResult shown = runProcess({KORVEL_MACHINE_BINARY, "show", machine.path()}, machine.path());
    ASSERT_EQ(shown.exitStatus, 0) << shown.standardError;
    EXPECT_NE(shown.standardOutput.find("1224 of 1224 tracks formatted; interleave found: 2 (1224 tracks)"),
              std::string::npos)
        << shown.standardOutput;
    std::ifstream data(image, std::ios::binary);
    const std::vector<char> read((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    ASSERT_EQ(read.size(), bytes);
    const auto nonZero = std::find_if(read.begin(), read.end(), [](char byte) { return byte != 0; });
    EXPECT_EQ(nonZero, read.end()) << "a byte not zeroed at offset " << (nonZero - read.begin());
}

INSTANTIATE_TEST_SUITE_P(, DurableRunEnd,
                         ::testing::Values(EndCase{"terminal_closed", Way::CLOSE_TERMINAL, 0},
                                           EndCase{"control_c", Way::CONTROL_C, 0},
                                           EndCase{"sigterm", Way::SIGNAL, SIGTERM},
                                           EndCase{"sigkill", Way::SIGNAL, SIGKILL}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
