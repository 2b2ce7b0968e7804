// Terminal byte strings and the BIOS key each must give.
#include "platform/host/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/key_names.h"

namespace korvel::host {
namespace {

// The same bytes can decode differently under these two: a lone ESC gives nothing under MORE,
// since a longer sequence may be arriving, and the ESC key under DONE.
constexpr InputEnd MORE = InputEnd::MORE_MAY_FOLLOW;
constexpr InputEnd DONE = InputEnd::NOTHING_FOLLOWS;

// Only the key is compared. The name goes into the failure text, so a wrong label cannot make a
// row fail.
struct Expected {
    std::string name;  // how a failure shows the key
    std::optional<Key> key;
};

Expected named(std::string_view name) { return Expected{std::string(name), pc::keyByName(name)}; }
Expected typed(char character) {
    return Expected{std::string("'") + character + "'", pc::keyForCharacter(static_cast<std::uint8_t>(character))};
}
// Gives the two bytes outright instead of looking the name up, so these rows do not depend on the
// key name table. CTRL-F8, for one, must be character 00h with scan code 65h.
Expected bios(std::string_view name, std::uint8_t character, std::uint8_t scanCode) {
    return Expected{std::string(name), Key{character, scanCode}};
}
// Covers two outcomes that the consumed count tells apart: 0 means wait for more bytes, while a
// full count, such as 5 for ESC [ 9 9 ~, means the sequence is swallowed without giving a key.
Expected noKey() { return Expected{"no key", std::nullopt}; }

// The consumed count may be smaller than the input: ESC [ A ESC [ B is six bytes, of which one
// call takes three. The view measures its literal up to the first NUL, so a row cannot hold a 00h
// byte written this way.
struct Case {
    std::string_view bytes;
    InputEnd end;
    std::size_t consumed;
    Expected expected;
};

std::string shown(std::string_view bytes) {
    std::string out;
    // Taking each byte as unsigned keeps F4h positive where char is signed. A negative value would
    // be widened by %02X to more than two digits.
    for (unsigned char byte : bytes) {
        char piece[8];
        if (byte == 0x1B) {
            // Space is below 21h and so prints as 20h, which keeps it distinct from the blank
            // between pieces. ESC [ A comes out as "ESC [ A ".
            std::snprintf(piece, sizeof piece, "ESC ");
        } else if (byte >= 0x21 && byte < 0x7F) {
            std::snprintf(piece, sizeof piece, "%c ", byte);
        } else {
            std::snprintf(piece, sizeof piece, "%02Xh ", byte);
        }
        out += piece;
    }
    return out;
}

std::string shown(const std::optional<Key>& key) {
    if (!key) return "no key";
    char text[24];
    std::snprintf(text, sizeof text, "(%02Xh, %02Xh)", key->character, key->scanCode);
    return text;
}

// Each row makes one decodeKey call on the front of its bytes, and the remainder is not fed back.
// EXPECT rather than ASSERT lets the later rows run after a failure.
void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        const DecodedInput decoded = decodeKey(bytes, c.end);
        const std::string row = shown(c.bytes) + (c.end == MORE ? "(more may follow)" : "(nothing follows)") +
                                " -> " + c.expected.name + " " + shown(c.expected.key);
        EXPECT_EQ(decoded.consumed, c.consumed) << row;
        // Comparing the printed forms makes a mismatch readable, such as (00h, 65h) against "no
        // key", and handles an empty key on either side.
        EXPECT_EQ(shown(decoded.key), shown(c.expected.key)) << row;
    }
}

// Every row says more may follow, so a complete sequence must be recognised at its last byte
// without waiting. The last row checks that decoding stops there even when another sequence is
// already in the buffer.
TEST(KeyDecoder, XtermFunctionAndCursorKeys) {
    // After the semicolon, 2 selects the shifted key, 3 the ALT key and 5 the CTRL key. Shifted UP
    // and ALT RIGHT fall back to the plain cursor key, while CTRL-LEFT has a scan code of its own.
    expectCases({
        {"\x1bOP", MORE, 3, named("F1")},        {"\x1bOQ", MORE, 3, named("F2")},
        {"\x1bOR", MORE, 3, named("F3")},        {"\x1bOS", MORE, 3, named("F4")},
        {"\x1b[15~", MORE, 5, named("F5")},      {"\x1b[17~", MORE, 5, named("F6")},
        {"\x1b[18~", MORE, 5, named("F7")},      {"\x1b[19~", MORE, 5, named("F8")},
        {"\x1b[20~", MORE, 5, named("F9")},      {"\x1b[21~", MORE, 5, named("F10")},
        {"\x1b[1;2P", MORE, 6, named("S-F1")},   {"\x1b[1;2Q", MORE, 6, named("S-F2")},
        {"\x1b[1;2R", MORE, 6, named("S-F3")},   {"\x1b[1;2S", MORE, 6, named("S-F4")},
        {"\x1bO2P", MORE, 4, named("S-F1")},     {"\x1b[15;2~", MORE, 7, bios("S-F5", 0x00, 0x58)},
        {"\x1b[1;3P", MORE, 6, bios("ALT-F1", 0x00, 0x68)},
        {"\x1b[19;5~", MORE, 7, bios("CTRL-F8", 0x00, 0x65)},
        {"\x1b[A", MORE, 3, named("UP")},        {"\x1b[B", MORE, 3, named("DOWN")},
        {"\x1b[C", MORE, 3, named("RIGHT")},     {"\x1b[D", MORE, 3, named("LEFT")},
        {"\x1bOA", MORE, 3, named("UP")},        {"\x1bOD", MORE, 3, named("LEFT")},
        {"\x1b[H", MORE, 3, named("HOME")},      {"\x1b[F", MORE, 3, named("END")},
        {"\x1bOH", MORE, 3, named("HOME")},      {"\x1bOF", MORE, 3, named("END")},
        {"\x1b[2~", MORE, 4, named("INS")},      {"\x1b[3~", MORE, 4, named("DEL")},
        {"\x1b[5~", MORE, 4, named("PGUP")},     {"\x1b[6~", MORE, 4, named("PGDN")},
        {"\x1b[1;5D", MORE, 6, bios("CTRL-LEFT", 0x00, 0x73)},
        {"\x1b[1;5H", MORE, 6, bios("CTRL-HOME", 0x00, 0x77)},
        {"\x1b[6;5~", MORE, 6, bios("CTRL-PGDN", 0x00, 0x76)},
        {"\x1b[1;2A", MORE, 6, named("UP")},     {"\x1b[1;3C", MORE, 6, named("RIGHT")},
        {"\x1b[Z", MORE, 3, bios("SHIFT-TAB", 0x00, 0x0F)},
        {"\x1bOM", MORE, 3, named("RET")},       {"\x1bOq", MORE, 3, typed('1')},
        {"\x1b[A\x1b[B", MORE, 3, named("UP")},
    });
}

// Sequences that are well formed but unknown, such as ESC [ I, are consumed whole. If only ESC
// were taken, the rest would come back as typed characters.
TEST(KeyDecoder, TmuxScreenRxvtAndLinuxConsoleSequences) {
    // In ESC [ [ A the second bracket must not end the sequence, or the A would be left over as a
    // letter. A doubled ESC before [ A still gives plain UP and takes all four bytes.
    expectCases({
        {"\x1b[1~", MORE, 4, named("HOME")},     {"\x1b[4~", MORE, 4, named("END")},
        {"\x1b[7~", MORE, 4, named("HOME")},     {"\x1b[8~", MORE, 4, named("END")},
        {"\x1b[11~", MORE, 5, named("F1")},      {"\x1b[14~", MORE, 5, named("F4")},
        {"\x1b[[A", MORE, 4, named("F1")},       {"\x1b[[B", MORE, 4, named("F2")},
        {"\x1b[[E", MORE, 4, named("F5")},
        {"\x1b[23~", MORE, 5, named("S-F1")},    {"\x1b[24~", MORE, 5, named("S-F2")},
        {"\x1b[25~", MORE, 5, named("S-F3")},    {"\x1b[26~", MORE, 5, named("S-F4")},
        {"\x1b[34~", MORE, 5, bios("S-F10", 0x00, 0x5D)},
        {"\x1b[2$", MORE, 4, named("INS")},      {"\x1b[5^", MORE, 4, bios("CTRL-PGUP", 0x00, 0x84)},
        {"\x1b\x1b[A", MORE, 4, named("UP")},
        {"\x1b[99~", MORE, 5, noKey()},          {"\x1b[I", MORE, 3, noKey()},
        {"\x1b[[Z", MORE, 4, noKey()},
    });
}

// Bytes 08h, 09h, 0Ah and 0Dh must give BS, TAB and RET before the control letter rule applies.
// Other control bytes keep their value as the character: 01h becomes CTRL-A with scan code 1Eh.
TEST(KeyDecoder, SingleBytes) {
    expectCases({
        {"\r", MORE, 1, named("RET")},   {"\n", MORE, 1, named("RET")},
        {"\x08", MORE, 1, named("BS")},  {"\x7f", MORE, 1, named("BS")},
        {"\t", MORE, 1, named("TAB")},   {" ", MORE, 1, named("SPACE")},
        {"a", MORE, 1, typed('a')},      {"A", MORE, 1, typed('A')},
        {"3", MORE, 1, typed('3')},      {",", MORE, 1, typed(',')},
        {"y", DONE, 1, typed('y')},      {"\x01", MORE, 1, bios("CTRL-A", 0x01, 0x1E)},
        {"\x03", MORE, 1, bios("CTRL-C", 0x03, 0x2E)},
    });
}

// An unfinished sequence consumes nothing under MORE, so the caller can offer the same bytes again
// with more behind them. Under DONE only the ESC is taken, and a following bracket stays for the
// next call.
TEST(KeyDecoder, LoneEscapeIsAKeyOnlyWhenNothingFollows) {
    // ESC before a carriage return or a 5 starts no sequence, so ESC is given at once even under
    // MORE. The literal "\x1b" "5" is split because a hex escape would otherwise absorb the 5 as
    // another digit.
    expectCases({
        {"\x1b", MORE, 0, noKey()},              {"\x1b", DONE, 1, named("ESC")},
        {"\x1b[", MORE, 0, noKey()},             {"\x1b[", DONE, 1, named("ESC")},
        {"\x1b[1;", MORE, 0, noKey()},           {"\x1bO", MORE, 0, noKey()},
        {"\x1b[[", MORE, 0, noKey()},            {"\x1b\x1b", MORE, 0, noKey()},
        {"\x1b\x1b", DONE, 1, named("ESC")},     {"\x1b\r", MORE, 1, named("ESC")},
        {"\x1b" "5", MORE, 1, named("ESC")},
    });
}

// The meta form is the letter plus 80h: 74h for t becomes F4h. Upper and lower case give the same
// ALT key in both forms.
TEST(KeyDecoder, AltLettersAsEscapePrefixOrMetaBit) {
    // E1h can open a three-byte UTF-8 character, so under MORE it must wait. C1h never starts
    // valid UTF-8 and gives ALT-A at once, and E4h before x is settled as ALT-D because x is no
    // continuation byte.
    expectCases({
        {"\x1bt", MORE, 2, named("ALT-T")},      {"\x1bT", MORE, 2, named("ALT-T")},
        {"\x1b" "b", DONE, 2, named("ALT-B")},   {"\x1bO", DONE, 2, named("ALT-O")},
        {"\xf4", DONE, 1, named("ALT-T")},       {"\xe3", DONE, 1, named("ALT-C")},
        {"\xe1", MORE, 0, noKey()},              {"\xc1", MORE, 1, named("ALT-A")},
        {"\xe4x", MORE, 1, named("ALT-D")},
    });
}

// C3h A9h carries U+00E9, which is 82h in code page 437, and the key has scan code 00h. A
// character without a code page byte is still consumed whole, so its trailing bytes are not read
// as meta letters.
TEST(KeyDecoder, Utf8CharactersBecomeCodePage437Bytes) {
    expectCases({
        {"\xc3\xa9", MORE, 2, bios("e-acute", 0x82, 0x00)},
        {"\xe2\x94\x8c", MORE, 3, bios("box corner", 0xDA, 0x00)},
        {"\xe2\x82\xac", MORE, 3, noKey()},  // the euro sign is not in code page 437
        {"\xc3", MORE, 0, noKey()},
    });
}

}  // namespace
}  // namespace korvel::host
