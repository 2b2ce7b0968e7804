// Finding codes and reading arguments in command texts of any bytes.
#include "commands/command_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvel {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What each command reads behind its code; the commands without one read nothing.
std::optional<ArgumentKind> argumentOf(CommandCode code) {
    switch (code) {
        case CommandCode::COMMAND_FILE:
        case CommandCode::LOAD_PARAMETERS:
        case CommandCode::LOAD_BAD_TRACKS:
        case CommandCode::SAVE_BAD_TRACKS:
            return ArgumentKind::FILE_NAME;
        case CommandCode::VERIFIES_PER_FORMAT:
        case CommandCode::DRIVE_NUMBER:
        case CommandCode::INTERLEAVE:
            return ArgumentKind::NUMBER;
        default:
            return std::nullopt;
    }
}

// Every code of the text from position 1 (behind a tail's length byte), written as
// "number[argument]" or "number".
std::string scan(std::string_view text) {
    std::string found;
    std::size_t position = 1;
    while (const auto code = findNextCommand(bytesOf(text), position)) {
        found += (found.empty() ? "" : " ") + std::to_string(static_cast<int>(*code));
        if (const auto kind = argumentOf(*code)) {
            found += "[" + textOf(readArgument(bytesOf(text), position, *kind)) + "]";
        }
        EXPECT_LE(position, text.size()) << text;
    }
    return found;
}

TEST(CommandScan, FindsTheCodesAndTheirArgumentsInTheText) {
    struct Case {
        std::string_view text;
        std::string_view found;
    };
    const Case cases[] = {
        {" cf setup il 3", "0[setup] 13[3]"},
        {" CF SETUP", "0[SETUP]"},
        {" Cf setup", ""},                      // a mixed pair is no code
        {" cF setup", ""},
        {" cf b:setup", "0[b:setup]"},          // a colon does not end a file name
        {" il:3", "13[3]"},
        {" il,3", "13[3]"},
        {" il 3:fm", "13[3] 5"},                // a colon ends a number
        {" print", "8"},                        // codes count inside words
        {" nt fm", "8 5"},
        {" np 3 dn 1 df sa ea", "3[3] 4[1] 2 11 12"},
        {" lp data lb data sb data", "1[data] 9[data] 10[data]"},
        {" DT FT NT FM IL 2", "6 7 8 5 13[2]"},
        {" il", "13[]"},                        // argument at the very end of the text
        {" il ", "13[]"},
        {" ilx", "13[]"},                       // the character behind a code is skipped
        {" il  3", "13[]"},                     // ... and the next blank ends the argument
        {" lb a\nb\tc", "9[a\nb\tc]"},          // line feed and tab are no separators
        {" lb a\rfm", "9[a] 5"},
        {" lbdt", "9[t]"},                      // an argument's characters are not scanned
        {" cfcf", "0[f]"},
        {" i", ""},                             // no complete pair left
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scan(c.text), c.found) << "text: \"" << c.text << "\"";
    }
}

TEST(CommandScan, PositionsStayInsideTheText) {
    const std::string text = " il";
    std::size_t position = 7;  // beyond the end, as after a cut text
    EXPECT_FALSE(findNextCommand(bytesOf(text), position));
    EXPECT_EQ(position, 7u);
    EXPECT_TRUE(readArgument(bytesOf(text), position, ArgumentKind::NUMBER).empty());
    EXPECT_EQ(position, text.size());
}

}  // namespace
}  // namespace korvel
