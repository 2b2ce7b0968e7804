/*
 * Checks how key names and key scripts become pairs of BIOS character and scan code. Single names
 * go through keyByName, which gives no value for an unknown name. Scripts go through
 * parseKeyScript into a ScriptedKeys, which keysOf then drains so that the result can be compared
 * with a list. A refused script must leave that ScriptedKeys empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/key_names.h"
#include "platform/pc/key_script.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/scripted_keys.h"

namespace korvel::pc {
namespace {

// Takes keys until the exhausted script throws ProgramExit, which is the normal end here. The
// limit of 100 stops the loop if that exception does not come.
std::vector<Key> keysOf(ScriptedKeys& keys) {
    std::vector<Key> taken;
    try {
        while (taken.size() < 100) taken.push_back(keys.waitForKey());
    } catch (const ProgramExit&) {
    }
    return taken;
}

TEST(KeyNames, NamesGiveTheBiosCharacterAndScanCode) {
    struct Case { std::string_view name; Key key; };
    const Case cases[] = {
        {"RET", {0x0D, 0x1C}},   {"ESC", {0x1B, 0x01}},   {"BS", {0x08, 0x0E}},    {"TAB", {0x09, 0x0F}},
        {"SPACE", {0x20, 0x39}}, {"UP", {0x00, 0x48}},    {"DOWN", {0x00, 0x50}},  {"LEFT", {0x00, 0x4B}},
        {"RIGHT", {0x00, 0x4D}}, {"HOME", {0x00, 0x47}},  {"END", {0x00, 0x4F}},   {"PGUP", {0x00, 0x49}},
        {"PGDN", {0x00, 0x51}},  {"INS", {0x00, 0x52}},   {"DEL", {0x00, 0x53}},   {"F1", {0x00, 0x3B}},
        {"F10", {0x00, 0x44}},   {"S-F1", {0x00, 0x54}},  {"S-F4", {0x00, 0x57}},  {"ALT-A", {0x00, 0x1E}},
        {"ALT-T", {0x00, 0x14}}, {"ALT-Z", {0x00, 0x2C}}, {"alt-c", {0x00, 0x2E}}, {"f5", {0x00, 0x3F}},
    };
    for (const Case& c : cases) EXPECT_EQ(keyByName(c.name), c.key) << c.name;
    // Names must match in full: F01 has a stray zero, and S-F5 is refused although S-F4 is
    // accepted.
    for (const std::string_view bad : {"F0", "F11", "F01", "S-F5", "ALT-1", "ALT-", "RETURN", ""}) {
        EXPECT_EQ(keyByName(bad), std::nullopt) << bad;
    }
}

TEST(KeyScript, TokensBecomeKeysInOrder) {
    struct Case { std::string_view script; std::vector<Key> keys; };
    // Snapshots and empty quotes add no key, and BREAK:4 adds one BREAK, not four. Blanks separate
    // tokens outside quotes but are typed inside them.
    const Case cases[] = {
        {"RET  ESC\n\tF1", {{0x0D, 0x1C}, {0x1B, 0x01}, {0x00, 0x3B}}},
        {"\"3,120\"", {{'3', 0x04}, {',', 0x33}, {'1', 0x02}, {'2', 0x03}, {'0', 0x0B}}},
        {"\"5, 5\" RET", {{'5', 0x06}, {',', 0x33}, {' ', 0x39}, {'5', 0x06}, {0x0D, 0x1C}}},
        {"\"Ab\"", {{'A', 0x1E}, {'b', 0x30}}},
        {"\"\" SNAP RET", {{0x0D, 0x1C}}},
        {"SNAP:3 snap:1 RET", {{0x0D, 0x1C}}},
        {"BREAK:4 BREAK", {BREAK_KEY, BREAK_KEY}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ScriptedKeys keys;
        const auto parsed = parseKeyScript(c.script, keys);
        EXPECT_TRUE(parsed) << c.script << ": " << parsed.problem().text();
        EXPECT_EQ(keysOf(keys), c.keys) << c.script;
    }
}

TEST(KeyScript, ABadTokenIsNamedWithItsLineAndNothingIsAdded) {
    struct Case { std::string_view script; std::string_view line, token; };
    const Case cases[] = {
        {"RET FOO", "line 1", "FOO"},
        {"RET\nESC\n  F11 RET", "line 3", "F11"},
        {"\"two\nlines\"\nBAD", "line 3", "BAD"},
        {"RET \"open", "line 1", "\"open"},
        {"\"ab\"RET", "line 1", "\"ab\"RET"},
        {"BREAK:0", "line 1", "BREAK:0"},
        {"BREAK:x", "line 1", "BREAK:x"},
        {"BREAK:", "line 1", "BREAK:"},
        {"BREAK:1000000000", "line 1", "BREAK:1000000000"},
        {"SNAP:0", "line 1", "SNAP:0"},
        {"RET\nSNAP:3x", "line 2", "SNAP:3x"},
    };
    for (const Case& c : cases) {
        ScriptedKeys keys;
        const auto refused = parseKeyScript(c.script, keys);
        // An assertion, because the problem read next exists only for a refused script.
        ASSERT_FALSE(refused) << c.script;
        const std::string error = refused.problem().text();
        EXPECT_NE(error.find(c.line), std::string::npos) << c.script << ": " << error;
        EXPECT_NE(error.find(c.token), std::string::npos) << c.script << ": " << error;
        EXPECT_TRUE(keys.exhausted()) << c.script << ": the keys before the bad token were added";
    }
}

}  // namespace
}  // namespace korvel::pc
