// The built program, headless: the title screen it records, and the command lines it refuses
// before it starts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/korvel_process.h"
#include "support/screen_checks.h"

namespace korvel {
namespace {

// The same three title lines are checked on a colour and on a monochrome machine; only the
// attribute differs.
TEST(StartupHeadless, TitleScreenInTheSchemeOfTheAdapter) {
    const struct {
        std::vector<std::string> machine;
        std::uint8_t normalText;
    } cases[] = {{{}, 0x71}, {{"--mono"}, 0x07}};
    for (const auto& c : cases) {
        TemporaryMachine machine(c.machine);
        const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "SNAP"});
        SCOPED_TRACE(c.machine.empty() ? "colour" : "monochrome");
        ASSERT_EQ(run.screenError, "");
        ASSERT_EQ(run.screens.size(), 2u) << run.standardError;  // the SNAP, and the script's end
        EXPECT_EQ(run.exitStatus, 3) << run.standardError;
        const host::ScreenRecord& title = run.screens[0];
        // The eleven blanks belong to the check: text from column 20 puts the K in column 31, and
        // the blanks must carry the attribute too.
        expectText(title, 3, 20, "           KORVEL", c.normalText);
        expectText(title, 4, 20, "A Hard Disk Preparation Utility", c.normalText);
        expectText(title, 24, 20, "PRESS ANY KEY TO CONTINUE.", c.normalText);
        EXPECT_EQ(run.screens[1], title);  // still waiting on the title when the script ran out
    }
}

TEST(StartupHeadless, AKeyPassesTheTitleAndTheLastScreenIsRecordedAtTheEnd) {
    TemporaryMachine machine;
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "RET"});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;
    ASSERT_EQ(run.screens.size(), 1u) << run.screenError;
    // The title's first line must be gone from its place, so the single record is of the screen
    // after RET.
    EXPECT_NE(run.screens[0].text(3, 20, 17), "           KORVEL");
    EXPECT_EQ(run.screens[0].text(1, 5, 24), "KORVEL,  AT Version 1.3d");
}

TEST(StartupHeadless, RefusedCommandLinesEndWithStatus2BeforeTheProgramStarts) {
    TemporaryMachine machine;
    TemporaryDirectory place;
    const std::string keys = place.write("keys.txt", "RET\n\"unclosed\n");
    const std::string brokenMachine = place.write("broken/machine.txt", "adapter = colour\nseed = x\n");
    place.write("empty/machine.txt", "");
    // 4 << 20 is 4194304 bytes; one blank more is the smallest script over the limit. Blanks alone
    // hold no bad key, so size is the only ground for refusal.
    const std::string hugeKeys = place.write("huge.txt", std::string((4 << 20) + 1, ' '));
    const std::string longWord(126, 'x');  // with the leading blank, 127 characters
    // Points the data directory into the temporary place, so that a run without --machine does not
    // look in the user's own.
    const std::string environment = "XDG_DATA_HOME=" + place.path() + "/data";
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--headless", "--machine", machine.path(), "--", longWord}, "command tail"},
        {{"--headless", "--machine", machine.path(), "--keys", keys}, "keys.txt: line 2"},
        {{"--headless", "--machine", machine.path(), "--keys", "/dev/zero"}, "/dev/zero: a key script is a file or a pipe"},
        {{"--headless", "--machine", machine.path(), "--keys", place.path()}, "a key script is a file or a pipe"},
        {{"--headless", "--machine", machine.path(), "--keys", hugeKeys}, "huge.txt: longer than the 4 MB"},
        {{"--headless", "--machine", place.path() + "/broken"}, "machine.txt:2"},
        {{"--headless", "--machine", place.path() + "/empty"}, "machine.txt: drive-c is missing"},
        {{"--headless", "--machine", place.path() + "/nowhere"}, "nowhere"},
        {{"--machine", machine.path()}, "standard input is not a terminal"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = runKorvelArguments(c.arguments, place.path(), {environment});
        std::string shown;
        // Each argument is cut to 40 characters, which keeps the 126-character word from flooding
        // a failure message.
        for (const auto& argument : c.arguments) shown += argument.substr(0, 40) + " ";
        EXPECT_EQ(result.exitStatus, 2) << shown << ": " << result.standardError;
        EXPECT_NE(result.standardError.find(c.message), std::string::npos) << shown << ": " << result.standardError;
        // The first newline must also be the last character, so a second line or a missing line
        // end fails. Empty output would pass here, as both sides are then npos, but the search for
        // the message above catches it.
        EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1) << shown << ": one line";
        EXPECT_EQ(result.standardOutput, "") << shown;
    }
}

TEST(StartupHeadless, AWordBeforeTheDoubleDashIsRefusedAndNothingRuns) {
    // "leftmost" holds "ft": taken as a command tail it would format the drive with no question.
    TemporaryMachine machine;
    // Reads the file afresh on each call. A file that cannot be opened gives an empty string,
    // hence the check on before: two empty strings would compare equal and prove nothing.
    const auto formatState = [&] {
        std::ifstream in(machine.path() + "/drive0.img.format", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = formatState();
    ASSERT_FALSE(before.empty());
    for (const std::string word : {"leftmost", "software"}) {
        // The word goes in as an extra option, not through tail, which is the field for command
        // tail words.
        const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "F8", .extraOptions = {word}});
        EXPECT_EQ(run.exitStatus, 2) << word;
        EXPECT_EQ(run.standardError, "korvel: " + word + " is not an option; command tail words come after --, as in korvel -- " + word + "\n");
        EXPECT_EQ(run.standardOutput, "") << word;
        EXPECT_TRUE(run.screens.empty()) << word << ": the screen was never taken";
    }
    // A byte for byte comparison after both runs: neither word led to a change in the drive's
    // recorded format.
    EXPECT_EQ(formatState(), before);
}

TEST(StartupHeadless, TheLongestCommandTailIsTaken) {
    TemporaryMachine machine;
    // 125 characters and the leading blank make 126, one less than the 127 that the test of
    // refused command lines expects to fail.
    const KorvelRun run = runKorvel({.machine = machine.path(), .keys = "", .tail = {std::string(125, 'x')}});
    EXPECT_EQ(run.exitStatus, 3) << run.standardError;  // it ran, until the empty script ended it
}

TEST(StartupHeadless, HelpAndVersionNeedNoMachine) {
    TemporaryDirectory place;
    // No --machine is given and the data directory is a new, empty one, so there is no machine to
    // find; both options must still end with status 0.
    const ProcessResult help = runKorvelArguments({"--help"}, place.path(), {"XDG_DATA_HOME=" + place.path()});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("--machine DIR"), std::string::npos) << help.standardOutput;
    const ProcessResult version = runKorvelArguments({"--version"}, place.path(), {"XDG_DATA_HOME=" + place.path()});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, "korvel 1.3d\n");
}

}  // namespace
}  // namespace korvel
