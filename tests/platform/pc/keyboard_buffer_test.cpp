/*
 * Checks the keyboard as a program sees it, through BIOS waits and polls and through DOS character
 * input. Keys come from a source, either a parsed script or the TypedAhead below, and
 * KeyboardBuffer stands between source and program. Scripted keys are handed to waits, while a
 * BREAK can also be seen by a poll; TypedAhead gives its keys to both. When a source has nothing
 * left, a wait ends the program by throwing ProgramExit.
 */
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>

#include "platform/pc/key_names.h"
#include "platform/pc/key_script.h"
#include "platform/pc/keyboard_buffer.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/scripted_keys.h"

namespace korvel::pc {
namespace {

// Gives character and scan code in hex without leading zeros, so RET is d/1c and F1 is 0/3b. BREAK
// is recognised first and gets a name of its own.
std::string describe(std::optional<Key> key) {
    if (!key) return "-";
    if (*key == BREAK_KEY) return "BRK";
    std::ostringstream text;
    text << std::hex << int{key->character} << "/" << int{key->scanCode};
    return text.str();
}

// Runs `operations` against a keyboard fed by `script`: W waits for a key (16h 00h), P polls
// (16h 01h), F flushes (21h 0Ch), S notes the snapshots taken so far. Returns what each gave.
std::string run(std::string_view script, std::string_view operations) {
    ScriptedKeys keys;
    int snapshots = 0;
    // Set before the keyboard is used, so that no snapshot is missed; S then reports the running
    // count.
    keys.setSnapshotHandler([&] { ++snapshots; });
    const auto parsed = parseKeyScript(script, keys);
    EXPECT_TRUE(parsed) << parsed.problem().text();
    VideoAdapter video(AdapterKind::COLOUR);
    KeyboardBuffer keyboard(keys, video);
    std::string results;
    for (const char operation : operations) {
        if (operation == ' ') continue;
        if (!results.empty()) results += ' ';
        switch (operation) {
        case 'W': results += describe(keyboard.readKey()); break;
        case 'P': results += describe(keyboard.peekKey()); break;
        case 'F': keyboard.flushBuffer(); results += "."; break;
        case 'S': results += "s" + std::to_string(snapshots); break;
        default: ADD_FAILURE() << "unknown operation " << operation;
        }
    }
    return results;
}

TEST(ScriptedKeys, KeysGoToWaitsAndBreaksToPolls) {
    struct Case { std::string_view script, operations, results; };
    // In the case with SNAP:2, W takes RET, the first poll leaves the count at 0, and the second
    // takes the snapshot. Only then does the count for BREAK start, so the third poll sees it.
    const Case cases[] = {
        {"RET", "P P W", "- - d/1c"},                            // polls never see typed keys
        {"BREAK", "P P W P", "BRK BRK BRK -"},                   // a seen BREAK waits until read
        {"BREAK RET", "P F P W", "BRK . - d/1c"},                // ... or flushed
        {"BREAK:3 RET", "P P P P W W", "- - BRK BRK BRK d/1c"},  // first seen by the third poll
        {"RET BREAK:2", "P P W P P", "- - d/1c - BRK"},          // counted from when it comes up
        {"BREAK:2 ESC", "P W W", "- BRK 1b/1"},                  // a wait takes a BREAK no poll has seen
        {"RET SNAP ESC", "W S W S", "d/1c s0 1b/1 s1"},          // a snapshot when the program next waits
        {"RET SNAP BREAK ESC", "W P S F W S", "d/1c BRK s0 . 1b/1 s1"},  // polls pass it by
        {"RET SNAP:2 BREAK", "W P S P S P", "d/1c - s0 - s1 BRK"},      // at the second poll, counted after it
        {"SNAP:3 ESC", "P W S", "- 1b/1 s1"},                           // or at a wait that comes first
        {"F1 ALT-X", "W W", "0/3b 0/2d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.script, c.operations), c.results) << "script " << c.script << ", operations " << c.operations;
    }
}

TEST(ScriptedKeys, WaitingOnAnExhaustedScriptEndsTheProgramWithStatusThree) {
    ScriptedKeys keys;
    keys.addKey(Key{0x0D, 0x1C});
    int exhaustedCalls = 0;
    keys.setExhaustedHandler([&] { ++exhaustedCalls; });
    EXPECT_EQ(keys.waitForKey(), (Key{0x0D, 0x1C}));
    // The exhausted handler must not run for a poll, since a program may poll without needing a
    // key.
    EXPECT_EQ(keys.pollKey(), std::nullopt) << "a poll of an exhausted script sees nothing";
    EXPECT_EQ(exhaustedCalls, 0);
    try {
        keys.waitForKey();
        ADD_FAILURE() << "the wait returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 3);
    }
    EXPECT_EQ(exhaustedCalls, 1) << "the last screen is recorded before the end";
}

// A source that a poll finds keys in, the way a person types ahead.
struct TypedAhead : KeySource {
    std::deque<Key> typed;
    Key waitForKey() override {
        if (typed.empty()) throw ProgramExit{3};
        const Key key = typed.front();
        typed.pop_front();
        return key;
    }
    std::optional<Key> pollKey() override {
        if (typed.empty()) return std::nullopt;
        const Key key = typed.front();
        typed.pop_front();
        return key;
    }
};

TEST(KeyboardBuffer, DosInputGivesExtendedKeysAsZeroThenTheScanCode) {
    const Key f1 = *keyByName("F1");
    const Key a = keyForCharacter('a');
    TypedAhead source;
    VideoAdapter video(AdapterKind::COLOUR);
    KeyboardBuffer keyboard(source, video);

    source.typed = {f1, a};
    EXPECT_EQ(keyboard.readCharacter(), 0x00);
    // The second half of F1 comes from the keyboard, which has to remember it between the two
    // calls.
    EXPECT_EQ(keyboard.readCharacter(), 0x3B);
    EXPECT_EQ(keyboard.readCharacter(), 'a');

    source.typed = {f1, a};
    // 0xFF asks for input; other values are written to the screen.
    EXPECT_EQ(keyboard.directConsoleIo(0xFF), std::optional<std::uint8_t>(0x00));
    EXPECT_EQ(keyboard.directConsoleIo(0xFF), std::optional<std::uint8_t>(0x3B));
    EXPECT_EQ(keyboard.directConsoleIo(0xFF), std::optional<std::uint8_t>('a'));
    EXPECT_EQ(keyboard.directConsoleIo(0xFF), std::nullopt) << "nothing waits: no character, no wait";

    source.typed = {f1};
    EXPECT_EQ(keyboard.readCharacter(), 0x00);
    keyboard.flushBuffer();
    source.typed = {a};
    EXPECT_EQ(keyboard.readCharacter(), 'a') << "a flush drops the second half of an extended key";
}

TEST(KeyboardBuffer, DirectConsoleIoWritesAnyOtherByte) {
    TypedAhead source;
    source.typed = {keyForCharacter('q')};
    VideoAdapter video(AdapterKind::COLOUR);
    KeyboardBuffer keyboard(source, video);
    video.setCursor(0, CursorPosition{4, 9});
    EXPECT_EQ(keyboard.directConsoleIo('Z'), std::nullopt);
    // A cell takes two bytes, the character first, and a row has 80 cells: row 4, column 9 is at
    // (4 * 80 + 9) * 2 = 658.
    EXPECT_EQ(video.page0()[(4 * 80 + 9) * 2], 'Z');
    EXPECT_EQ(video.cursor().column, 10);
    EXPECT_EQ(source.typed.size(), 1u) << "output does not read the keyboard";
}

TEST(KeyboardBuffer, PeekLeavesTheKeyAndAFullBufferDropsKeystrokes) {
    TypedAhead source;
    VideoAdapter video(AdapterKind::COLOUR);
    KeyboardBuffer keyboard(source, video);
    for (char c = 'a'; c < 'a' + 17; ++c) source.typed.push_back(keyForCharacter(static_cast<std::uint8_t>(c)));
    // The 17 polls draw all the typed keys out of the source while 'a' stays in front. The buffer
    // keeps the first 15, and 'p' and 'q' are lost.
    for (int poll = 0; poll < 17; ++poll) EXPECT_EQ(keyboard.peekKey(), keyForCharacter('a')) << "poll " << poll;
    for (std::size_t i = 0; i < KeyboardBuffer::CAPACITY; ++i) {
        EXPECT_EQ(keyboard.readKey(), keyForCharacter(static_cast<std::uint8_t>('a' + i))) << "key " << i;
    }
    source.typed = {keyForCharacter('z')};
    // Had a 16th key been kept, 'p' would come back here before 'z'.
    EXPECT_EQ(keyboard.readKey(), keyForCharacter('z')) << "the two keys typed into a full buffer are gone";
}

}  // namespace
}  // namespace korvel::pc
