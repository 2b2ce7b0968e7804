// The host options: what each form gives, and the lines that are refused.
#include "platform/host/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace korvel::host {
namespace {

// The list has no program name in front: its first element is already an option or a stray word,
// and an empty list is a line without arguments.
Outcome<CommandLineOptions> parse(const std::vector<const char*>& arguments) {
    return parseCommandLine(std::span(arguments.data(), arguments.size()));
}

// Names the failing row in messages. A space follows each argument, so an empty one still shows as
// an extra space.
std::string joined(const std::vector<const char*>& arguments) {
    std::string text;
    for (const char* argument : arguments) text += std::string(argument) + " ";
    return text;
}

TEST(HostCommandLine, OptionsAndTailWords) {
    using Words = std::vector<std::string>;
    // The first "--" ends the options, and whatever follows is tail, even words that look like
    // options. In the last row the second "--" is therefore a tail word of its own.
    const struct {
        std::vector<const char*> arguments;
        // An empty {} means that the option was not given, which must come back as no value rather
        // than as an empty string.
        std::optional<std::string> machine, keys, screen;
        bool headless;
        Words tail;
    } cases[] = {
        {{}, {}, {}, {}, false, {}},
        {{"--machine", "m"}, "m", {}, {}, false, {}},
        {{"--machine=dir two"}, "dir two", {}, {}, false, {}},
        {{"--headless", "--keys", "k.txt", "--screen", "s.txt"}, {}, "k.txt", "s.txt", true, {}},
        {{"--headless", "--", "nt", "fm"}, {}, {}, {}, true, {"nt", "fm"}},
        {{"--headless", "--", "--version", "-x"}, {}, {}, {}, true, {"--version", "-x"}},
        {{"--", "cf", "setup"}, {}, {}, {}, false, {"cf", "setup"}},
        {{"--", "/x", "-", "--"}, {}, {}, {}, false, {"/x", "-", "--"}},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.arguments);
        // An assertion that stops the test, because the lines below read the options through the
        // outcome.
        ASSERT_TRUE(options) << joined(c.arguments) << ": " << options.problem().text();
        EXPECT_EQ(options->machineDirectory, c.machine) << joined(c.arguments);
        EXPECT_EQ(options->keyScript, c.keys) << joined(c.arguments);
        EXPECT_EQ(options->screenFile, c.screen) << joined(c.arguments);
        EXPECT_EQ(options->headless, c.headless) << joined(c.arguments);
        EXPECT_EQ(options->tailWords, c.tail) << joined(c.arguments);
        EXPECT_FALSE(options->help || options->version) << joined(c.arguments);
    }
    // Either flag alone could end the parsing early; given together, both must be set, in the long
    // and in the short spelling.
    for (const auto& arguments : {std::vector<const char*>{"--version", "--help"}, {"-V", "-h"}}) {
        const auto helpAndVersion = parse(arguments);
        ASSERT_TRUE(helpAndVersion) << joined(arguments) << ": " << helpAndVersion.problem().text();
        EXPECT_TRUE(helpAndVersion->help && helpAndVersion->version) << joined(arguments);
    }
}

TEST(HostCommandLine, PaceIsFastUnlessGivenRealOrATimesFaster) {
    // "real" and 1 are the same pace. 1000000 is the largest N taken: the refused lines below
    // include 1000001, one past it.
    const struct {
        std::vector<const char*> arguments;
        std::uint32_t times;
    } cases[] = {
        {{}, Pace::FAST},
        {{"--pace", "fast"}, Pace::FAST},
        {{"--pace", "real"}, 1},
        {{"--pace=1"}, 1},
        {{"--headless", "--pace", "60", "--", "nt"}, 60},
        {{"--pace", "1000000"}, 1000000},
    };
    for (const auto& c : cases) {
        const auto options = parse(c.arguments);
        ASSERT_TRUE(options) << joined(c.arguments) << ": " << options.problem().text();
        EXPECT_EQ(options->pace.times, c.times) << joined(c.arguments);
    }
}

TEST(HostCommandLine, RefusedLinesSayWhy) {
    // Each message is the start of the expected text, so a row may stop before the part that it
    // does not check. The bare --keys row carries --headless so that the missing value is the only
    // fault in the line, and --machines shows that a longer name does not pass for --machine.
    const struct {
        std::vector<const char*> arguments;
        std::string message;
    } cases[] = {
        {{"--colour"}, "unknown option --colour"},
        {{"-x"}, "unknown option -x"},
        {{"leftmost"}, "leftmost is not an option; command tail words come after --, as in korvel -- leftmost"},
        {{"--headless", "nt", "fm"}, "nt is not an option"},
        {{"nt", "--"}, "nt is not an option"},
        {{"-"}, "- is not an option"},
        {{"--headless", "--keys"}, "--keys needs a value"},
        {{"--machine="}, "--machine needs a value"},
        {{"--screen", ""}, "--screen needs a value"},
        {{"--keys", "k.txt"}, "--keys works only with --headless"},
        {{"--screen", "s.txt"}, "--screen works only with --headless"},
        {{"--machines", "m"}, "unknown option --machines"},
        {{"--pace"}, "--pace needs a value"},
        {{"--pace", "slow"}, "--pace takes fast, real or N (1 to 1000000 times faster than real), not slow"},
        {{"--pace", "0"}, "--pace takes fast, real or N"},
        {{"--pace=-3"}, "--pace takes fast, real or N"},
        {{"--pace", "2.5"}, "--pace takes fast, real or N"},
        {{"--pace", "1000001"}, "--pace takes fast, real or N"},
        {{"--pace", "99999999999"}, "--pace takes fast, real or N"},
    };
    for (const auto& c : cases) {
        const auto refused = parse(c.arguments);
        ASSERT_FALSE(refused) << joined(c.arguments);
        const std::string error = refused.problem().text();
        EXPECT_TRUE(error.starts_with(c.message)) << joined(c.arguments) << ": " << error;
        // The reason must stay on one line, whatever argument is quoted in it.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    }
}

TEST(HostCommandLine, UsageLinesFitIn80Columns) {
    // getline drops the line end, so the 80 columns count only the characters shown.
    std::istringstream usage(usageText());
    for (std::string line; std::getline(usage, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace korvel::host
