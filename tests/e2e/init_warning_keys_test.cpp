// The keys `korvel-machine init` names for a drive whose CMOS type is not its geometry, typed as
// the warning says: the parameter screen then shows the drive's own geometry, the save keeps it
// in TST.DPR, and `lp tst` brings it back at the next start.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

// The key script for the warning's steps: "press STEP, then STEP...; F4 then F2 on the main menu
// saves them". A step is "Enter on DRIVE NO. for drive 1" or "KEY[ (Fn)], type N and Enter".
std::string keysOfWarning(const std::string& warning) {
    const std::size_t start = warning.find(" press ");
    const std::size_t end = warning.find(';', start);
    if (start == std::string::npos || end == std::string::npos) return "";
    const std::string steps = warning.substr(start + 7, end - start - 7);
    const std::regex step(R"((Enter on DRIVE NO\. for drive 1)|(F\d+|Shift-F\d)(?: \(F\d+\))?, type (\d+) and Enter)");
    std::string keys;
    for (auto it = std::sregex_iterator(steps.begin(), steps.end(), step); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            keys += " RET";
            continue;
        }
        const std::string key = m[2].str().starts_with("Shift-") ? "S-" + m[2].str().substr(6) : m[2].str();
        keys += " " + key + " \"" + m[3].str() + "\" RET";
    }
    if (warning.find("; F4 then F2 on the main menu saves them as TST.DPR, which korvel -- lp tst loads") == std::string::npos) {
        return "";
    }
    return keys;
}

TEST(InitWarning, TheKeysItNamesGiveTheDriveItsGeometryAndLpTstKeepsIt) {
    const struct {
        std::vector<std::string> init;
        std::string cylinders, heads, sectors;
    } cases[] = {
        {{"--drive0", "1024x16"}, "1024", "16", "17"},
        {{"--drive0", "615x4"}, "615", "4", "17"},
        {{"--drive1", "306x4x8"}, "306", "4", "8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init[0] + " " + c.init[1]);
        const TemporaryMachine machine(c.init);
        const std::string keys = keysOfWarning(machine.init().standardError);
        ASSERT_FALSE(keys.empty()) << machine.init().standardError;
        TemporaryDirectory driveC;
        const auto parameters = [&](const host::ScreenRecord& screen) {
            EXPECT_EQ(screen.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
            EXPECT_EQ(screen.text(13, 35, 5), c.cylinders + std::string(5 - c.cylinders.size(), ' '));
            EXPECT_EQ(screen.text(14, 22, 3), c.heads + std::string(3 - c.heads.size(), ' '));
            EXPECT_EQ(screen.text(7, 63, 2), c.sectors + std::string(2 - c.sectors.size(), ' '));
        };
        const KorvelRun typed = runKorvel(
            {.machine = machine.path(), .keys = "RET F1" + keys + " SNAP ESC F4 F2 ESC F8", .workingDirectory = driveC.path()});
        EXPECT_EQ(typed.exitStatus, 0) << keys << typed.standardError;
        ASSERT_FALSE(typed.screens.empty()) << typed.screenError;
        parameters(typed.screens[0]);
        EXPECT_TRUE(std::filesystem::exists(driveC.path() + "/TST.DPR"));

        const KorvelRun loaded = runKorvel(
            {.machine = machine.path(), .keys = "F1 SNAP ESC F8", .tail = {"lp", "tst"}, .workingDirectory = driveC.path()});
        EXPECT_EQ(loaded.exitStatus, 0) << loaded.standardError;
        ASSERT_FALSE(loaded.screens.empty()) << loaded.screenError;
        parameters(loaded.screens[0]);
    }
}

}  // namespace
}  // namespace korvel
