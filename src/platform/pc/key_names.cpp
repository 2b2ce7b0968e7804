/*
 * Turns key names and single characters into pairs of character code and scan code. A name goes
 * through keyByName, which tries the fixed names first, then function keys, then Alt with a
 * letter, and gives nullopt if none fits; a character goes through keyForCharacter, which has an
 * answer for every byte. Names match in either case, since comparisons run through sameKeyWord.
 * The tables are constant and no state is kept, so calls may come in any order.
 */
#include "platform/pc/key_names.h"

#include <array>
#include <cctype>

namespace korvel::pc {

namespace {

struct NamedKey {
    std::string_view name;
    Key key;
};

// Names here must be upper case, as only the caller's word is folded. The array size must match
// the entries: a spare one would have an empty name, which an empty word would match.
constexpr std::array<NamedKey, 15> SPECIAL_KEYS{{
    {"RET", {0x0D, 0x1C}},  {"ESC", {0x1B, 0x01}},  {"BS", {0x08, 0x0E}},   {"TAB", {0x09, 0x0F}},
    {"SPACE", {0x20, 0x39}}, {"UP", {0x00, 0x48}},  {"DOWN", {0x00, 0x50}}, {"LEFT", {0x00, 0x4B}},
    {"RIGHT", {0x00, 0x4D}}, {"HOME", {0x00, 0x47}}, {"END", {0x00, 0x4F}}, {"PGUP", {0x00, 0x49}},
    {"PGDN", {0x00, 0x51}},  {"INS", {0x00, 0x52}},  {"DEL", {0x00, 0x53}},
}};

// Scan codes of the letter keys A to Z.
constexpr std::array<std::uint8_t, 26> LETTER_SCAN_CODES{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Scan codes for the printable characters 20h to 7Eh on a US keyboard.
constexpr std::array<std::uint8_t, 95> PRINTABLE_SCAN_CODES{
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,                                      // 0-9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                                                        // :;<=>?@
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,  // A-P
    0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                                      // Q-Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                                              // [\]^_`
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,  // a-p
    0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,                                      // q-z
    0x1A, 0x2B, 0x1B, 0x29,                                                                          // {|}~
};

// The number after a prefix such as "F" or "S-F", when it lies within [1, last].
std::optional<unsigned> numberAfter(std::string_view name, std::string_view prefix, unsigned last) {
    // One or two characters must follow the prefix, which also keeps the value at 99 or below.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 2) return std::nullopt;
    if (!sameKeyWord(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    unsigned value = 0;
    for (const char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // A leading zero is refused, so "F1" is a key but "F01" is not.
    if (name[prefix.size()] == '0' || value < 1 || value > last) return std::nullopt;
    return value;
}

}  // namespace

bool sameKeyWord(std::string_view word, std::string_view upperName) {
    if (word.size() != upperName.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // The cast matters: std::toupper is undefined for negative values, which a plain char
        // above 7Fh can have.
        if (std::toupper(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(upperName[i])) return false;
    }
    return true;
}

std::optional<Key> keyByName(std::string_view name) {
    for (const NamedKey& named : SPECIAL_KEYS) {
        if (sameKeyWord(name, named.name)) return named.key;
    }
    // F1 gives 3Bh and F10 gives 44h, with character code 0 as these keys type nothing.
    if (const auto f = numberAfter(name, "F", 10)) return Key{0x00, static_cast<std::uint8_t>(0x3A + *f)};
    // S-F1 to S-F4 give 54h to 57h; S-F5 and above are unknown names.
    if (const auto f = numberAfter(name, "S-F", 4)) return Key{0x00, static_cast<std::uint8_t>(0x53 + *f)};
    if (name.size() == 5 && sameKeyWord(name.substr(0, 4), "ALT-")) {
        const int letter = std::toupper(static_cast<unsigned char>(name[4]));
        // The range check keeps the index inside the table: "alt-x" folds to X, index 23, scan
        // code 2Dh.
        if (letter >= 'A' && letter <= 'Z') return Key{0x00, LETTER_SCAN_CODES[static_cast<std::size_t>(letter - 'A')]};
    }
    return std::nullopt;
}

Key keyForCharacter(std::uint8_t character) {
    switch (character) {
    case 0x0D: return Key{0x0D, 0x1C};
    case 0x1B: return Key{0x1B, 0x01};
    case 0x08: return Key{0x08, 0x0E};
    case 0x09: return Key{0x09, 0x0F};
    default: break;
    }
    // The table starts at the space, so 'A' (41h) reads index 33 and gets 1Eh, the same as 'a'.
    if (character >= 0x20 && character <= 0x7E) return Key{character, PRINTABLE_SCAN_CODES[character - 0x20]};
    // Other control codes and bytes from 7Fh up keep their character but carry scan code 0.
    return Key{character, 0x00};
}

}  // namespace korvel::pc
