// A headless run: which screens reach the screen file, for what the key script holds.
#include "platform/host/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/screen_record.h"
#include "platform/pc/program_exit.h"
#include "support/korvel_process.h"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;

// Runs a program that waits for `waits` keys and writes one letter on the screen before each,
// then ends (or ends with status 3 when the script runs out); gives the top-left cell of each record.
std::string recordedScreens(const std::string& script, int waits) {
    const TemporaryDirectory folder;
    const std::string keys = folder.write("keys.txt", script);
    const std::string screens = fs::path(folder.path()) / "screens.txt";
    std::string cells;
    {
        HeadlessRun run;
        const auto prepared = run.prepare(keys, screens);
        EXPECT_TRUE(prepared) << prepared.problem().text();
        pc::VideoAdapter video(pc::AdapterKind::COLOUR);
        run.watch(video);
        try {
            for (int wait = 0; wait < waits; ++wait) {
                video.setCursor(0, CursorPosition{0, 0});
                video.writeCharacter(0, static_cast<std::uint8_t>('a' + wait), 0x07, 1);
                run.keys().waitForKey();
            }
        } catch (const pc::ProgramExit& exit) {
            EXPECT_EQ(exit.status, 3);
        }
        run.finish();
    }
    const auto records = parseScreenRecords(folder.read("screens.txt"));
    EXPECT_TRUE(records) << records.problem().text();
    if (records) {
        for (const ScreenRecord& record : *records) cells += record.text(0, 0, 1);
    }
    return cells;
}

TEST(HeadlessRun, ARecordAtEachSnapWhenTheScriptRunsOutAndWhenTheProgramEnds) {
    struct Case { std::string script; int waits; std::string cells; };
    const Case cases[] = {
        {"RET RET", 2, "b"},               // the end of the program
        {"RET SNAP RET", 2, "bb"},         // a SNAP, then the end
        {"SNAP RET SNAP ESC", 2, "abb"},
        {"RET", 3, "b"},                   // the script runs out: one record, not a second at the end
        {"RET RET SNAP", 2, "bb"},         // a SNAP after the last key the program reads
        {"RET RET SNAP SNAP RET", 2, "bbb"},
        {"RET RET SNAP:5", 2, "bb"},       // the program ends before the poll it counts to
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordedScreens(c.script, c.waits), c.cells) << "script " << c.script << ", waits " << c.waits;
    }
}

}  // namespace
}  // namespace korvel::host
