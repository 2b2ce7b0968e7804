/*
 * Checks how a program gets its command line and how it ends. Words are joined into the DOS
 * command tail, a length byte, the text and a carriage return; the segment emulation is built from
 * that tail and hands it back, and the status given to terminate is read from the ProgramExit
 * caught.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/program_exit.h"
#include "platform/pc/program_segment_emulation.h"

namespace korvel::pc {
namespace {

TEST(CommandTail, WordsFollowALeadingBlankAndEndWithCarriageReturn) {
    struct Case { std::vector<std::string> words; std::string text; };
    // The last two rows are the longest text that fits, 126 characters: 1 + 125, and 1 + 60 + 1 +
    // 64. The length byte and the carriage return bring that to 128 bytes.
    const Case cases[] = {
        {{}, ""},
        {{"x"}, " x"},
        {{"cf", "test"}, " cf test"},
        {{"lp", "tst", "fd"}, " lp tst fd"},
        {{std::string(125, 'w')}, " " + std::string(125, 'w')},
        {{std::string(60, 'a'), std::string(64, 'b')}, " " + std::string(60, 'a') + " " + std::string(64, 'b')},
    };
    for (const Case& c : cases) {
        const std::optional<CommandTailBytes> tail = buildCommandTail(c.words);
        ASSERT_TRUE(tail.has_value()) << "tail " << c.text;
        EXPECT_EQ((*tail)[0], c.text.size()) << "tail " << c.text;
        EXPECT_EQ(std::string(tail->begin() + 1, tail->begin() + 1 + static_cast<std::ptrdiff_t>(c.text.size())), c.text);
        EXPECT_EQ((*tail)[1 + c.text.size()], 0x0D) << "tail " << c.text;
    }
    // Both come to 127 characters, one too many, and are refused rather than cut short.
    for (const std::vector<std::string>& tooLong :
         {std::vector<std::string>{std::string(126, 'w')}, std::vector<std::string>{std::string(61, 'a'), std::string(64, 'b')}}) {
        EXPECT_EQ(buildCommandTail(tooLong), std::nullopt) << tooLong.size() << " words";
    }
}

TEST(ProgramSegment, GivesItsTailAndTerminateEndsWithTheStatus) {
    ProgramSegmentEmulation psp(*buildCommandTail({"cf", "run"}));
    // The text is " cf run", 7 characters, so the carriage return is at index 8.
    EXPECT_EQ(psp.commandTail()[0], 7);
    EXPECT_EQ(psp.commandTail()[8], 0x0D);
    for (const std::uint8_t status : {0, 3, 255}) {
        try {
            psp.terminate(status);
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, status);
        }
    }
}

}  // namespace
}  // namespace korvel::pc
