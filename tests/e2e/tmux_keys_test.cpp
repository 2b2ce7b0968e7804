// The bytes tmux really sends for each key, recorded in a raw pane, decoded into the BIOS keys
// the program expects.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/host/key_decoder.h"
#include "platform/pc/key_names.h"
#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

// Makes the bytes of a key readable in a failure message. 21h to 7Eh are printed as characters and
// the rest in hex, a space too, since it would not be seen: 1Bh 4Fh 50h becomes "1Bh O P ".
std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        char piece[8];
        std::snprintf(piece, sizeof piece, byte >= 0x21 && byte < 0x7F ? "%c " : "%02Xh ", byte);
        out += piece;
    }
    return out;
}

TEST(TmuxKeys, EverySequenceTmuxSendsDecodesToItsBiosKey) {
    const struct {
        const char* tmuxName;
        const char* keyName;
    } keys[] = {
        {"F1", "F1"},         {"F2", "F2"},       {"F3", "F3"},       {"F4", "F4"},     {"F5", "F5"},
        {"F6", "F6"},         {"F7", "F7"},       {"F8", "F8"},       {"F9", "F9"},     {"F10", "F10"},
        {"S-F1", "S-F1"},     {"S-F2", "S-F2"},   {"S-F3", "S-F3"},   {"S-F4", "S-F4"}, {"Up", "UP"},
        {"Down", "DOWN"},     {"Left", "LEFT"},   {"Right", "RIGHT"}, {"Home", "HOME"}, {"End", "END"},
        {"PPage", "PGUP"},    {"NPage", "PGDN"},  {"IC", "INS"},      {"DC", "DEL"},    {"Enter", "RET"},
        {"Escape", "ESC"},    {"BSpace", "BS"},   {"Tab", "TAB"},     {"Space", "SPACE"}, {"M-t", "ALT-T"},
        {"M-c", "ALT-C"},     {"M-S", "ALT-S"},
    };
    for (const std::string terminalType : {"screen", "xterm-256color"}) {
        SCOPED_TRACE(terminalType);
        TemporaryDirectory place;
        const std::string file = place.path() + "/bytes";
        // The redirection makes the file once stty is done.
        TmuxSession pane("stty raw -echo && exec cat > '" + file + "'", terminalType);
        // Waits up to 5 seconds (1000 times 5 ms). A key sent before the file exists could still
        // meet the terminal's line editing and echo, and other bytes would be recorded.
        for (int tries = 0; tries < 1000 && !std::filesystem::exists(file); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(std::filesystem::exists(file)) << "cat never started";
        // How much of the file belongs to earlier keys. The file only grows, so what lies past
        // this offset is what the current key sent.
        std::size_t before = 0;
        for (const auto& key : keys) {
            pane.sendKeys({key.tmuxName});
            std::string bytes;
            for (int tries = 0; tries < 500 && bytes.empty(); ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                bytes = place.read("bytes").substr(before);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the rest of a sequence
            // Read again, because the first read may have caught only the start of a sequence,
            // such as the 1Bh of an arrow key.
            bytes = place.read("bytes").substr(before);
            before += bytes.size();
            const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            // The key's bytes are all in hand, so a lone 1Bh has to come out as Escape and not as
            // the start of a longer sequence.
            const host::DecodedInput decoded = host::decodeKey(span, host::InputEnd::NOTHING_FOLLOWS);
            const auto expected = pc::keyByName(key.keyName);
            ASSERT_TRUE(expected) << key.keyName;
            // Bytes left over would be taken for further keys, so the right key alone is not
            // enough.
            EXPECT_EQ(decoded.consumed, bytes.size()) << key.tmuxName << " sent " << shown(bytes);
            EXPECT_TRUE(decoded.key == expected) << key.tmuxName << " sent " << shown(bytes);
        }
    }
}

}  // namespace
}  // namespace korvel
