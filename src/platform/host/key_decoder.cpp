// Terminal key sequences to BIOS keys. Function and cursor keys are first named with their
// modifiers, whatever sequence the terminal used, and then looked up in one table of scan codes.
#include "platform/host/key_decoder.h"

#include <algorithm>
#include <array>

#include "platform/host/terminal_glyphs.h"
#include "platform/pc/key_names.h"

namespace korvel::host {

namespace {

constexpr std::uint8_t ESC = 0x1B;

enum class PadKey : std::uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    HOME, UP, PAGE_UP, LEFT, RIGHT, END, DOWN, PAGE_DOWN, INSERT, DELETE, BACK_TAB,
};

// Modifier bits as xterm counts them in its parameter (the parameter is 1 + these bits).
enum Modifier : unsigned { SHIFT = 1, ALT = 2, CTRL = 4, META = 8 };

// The AT BIOS scan codes of the keys that give character 00h; 00h where the BIOS has no code for
// the combination, and the plain key is given instead.
struct PadScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};
constexpr std::array<PadScanCodes, 21> PAD_SCAN_CODES = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71},
    {0x47, 0, 0x77, 0}, {0x48, 0, 0, 0}, {0x49, 0, 0x84, 0}, {0x4B, 0, 0x73, 0},
    {0x4D, 0, 0x74, 0}, {0x4F, 0, 0x75, 0}, {0x50, 0, 0, 0}, {0x51, 0, 0x76, 0},
    {0x52, 0, 0, 0}, {0x53, 0, 0, 0}, {0x0F, 0, 0, 0},
}};

// The BIOS gives Alt first, then Ctrl, then Shift, when several are held.
Key padKey(PadKey key, unsigned modifiers) {
    const PadScanCodes& codes = PAD_SCAN_CODES[static_cast<std::size_t>(key)];
    std::uint8_t scan = 0;
    if (modifiers & (ALT | META)) {
        scan = codes.alt;
    } else if (modifiers & CTRL) {
        scan = codes.ctrl;
    } else if (modifiers & SHIFT) {
        scan = codes.shift;
    }
    return Key{0x00, scan != 0 ? scan : codes.plain};
}

bool isLetter(std::uint8_t byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

std::uint8_t letterScanCode(std::uint8_t letter) { return pc::keyForCharacter(letter).scanCode; }

// Alt with a letter gives 00h and the letter's scan code.
Key altLetter(std::uint8_t letter) { return Key{0x00, letterScanCode(letter)}; }

// A single byte below 80h as the PC keyboard gives it.
std::optional<Key> byteKey(std::uint8_t byte) {
    switch (byte) {
        case 0x08: case 0x7F: return Key{0x08, 0x0E};  // Backspace, whichever byte the terminal sends
        case 0x09: return Key{0x09, 0x0F};
        case 0x0A: case 0x0D: return Key{0x0D, 0x1C};  // Enter, with or without CR translation
        case 0x1B: return Key{0x1B, 0x01};
        case 0x00: return Key{0x00, 0x03};  // Ctrl-2
        case 0x1C: return Key{0x1C, 0x2B};
        case 0x1D: return Key{0x1D, 0x1B};
        case 0x1E: return Key{0x1E, 0x07};
        case 0x1F: return Key{0x1F, 0x0C};
        default: break;
    }
    if (byte < 0x20) return Key{byte, letterScanCode(static_cast<std::uint8_t>(byte + 0x40))};  // Ctrl-letter
    if (byte < 0x7F) return pc::keyForCharacter(byte);
    return std::nullopt;
}

struct Parameters {
    std::array<unsigned, 2> values{};  // missing ones are 0
    std::size_t count = 0;
};

// "1;5" -> {1, 5}; digits beyond a sane length saturate.
Parameters parseParameters(std::span<const std::uint8_t> bytes) {
    Parameters parsed;
    unsigned value = 0;
    for (std::uint8_t byte : bytes) {
        if (byte >= '0' && byte <= '9') {
            value = value < 10000 ? value * 10 + (byte - '0') : value;
        } else if (byte == ';') {
            if (parsed.count < parsed.values.size()) parsed.values[parsed.count] = value;
            ++parsed.count;
            value = 0;
        }
    }
    if (parsed.count < parsed.values.size()) parsed.values[parsed.count] = value;
    ++parsed.count;
    return parsed;
}

// xterm's modifier parameter: 1 + shift 1, alt 2, ctrl 4, meta 8.
unsigned modifierBits(unsigned parameter) { return parameter >= 2 ? (parameter - 1) & 0x0F : 0; }

std::optional<PadKey> finalLetterKey(std::uint8_t final) {
    switch (final) {
        case 'A': return PadKey::UP;
        case 'B': return PadKey::DOWN;
        case 'C': return PadKey::RIGHT;
        case 'D': return PadKey::LEFT;
        case 'H': return PadKey::HOME;
        case 'F': return PadKey::END;
        case 'P': return PadKey::F1;
        case 'Q': return PadKey::F2;
        case 'R': return PadKey::F3;
        case 'S': return PadKey::F4;
        case 'Z': return PadKey::BACK_TAB;
        default: return std::nullopt;
    }
}

struct TildeKey {
    PadKey key;
    unsigned modifiers;
};

// The VT220 numbers of ESC [ n ~. 23 to 34 are F11 to F20, which the Linux console and rxvt send
// for Shift-F1 to Shift-F10; the PC keyboard of this program has no F11 and F12 of its own.
std::optional<TildeKey> tildeKey(unsigned number) {
    switch (number) {
        case 1: case 7: return TildeKey{PadKey::HOME, 0};
        case 2: return TildeKey{PadKey::INSERT, 0};
        case 3: return TildeKey{PadKey::DELETE, 0};
        case 4: case 8: return TildeKey{PadKey::END, 0};
        case 5: return TildeKey{PadKey::PAGE_UP, 0};
        case 6: return TildeKey{PadKey::PAGE_DOWN, 0};
        case 11: return TildeKey{PadKey::F1, 0};
        case 12: return TildeKey{PadKey::F2, 0};
        case 13: return TildeKey{PadKey::F3, 0};
        case 14: return TildeKey{PadKey::F4, 0};
        case 15: return TildeKey{PadKey::F5, 0};
        case 17: return TildeKey{PadKey::F6, 0};
        case 18: return TildeKey{PadKey::F7, 0};
        case 19: return TildeKey{PadKey::F8, 0};
        case 20: return TildeKey{PadKey::F9, 0};
        case 21: return TildeKey{PadKey::F10, 0};
        case 23: return TildeKey{PadKey::F1, SHIFT};
        case 24: return TildeKey{PadKey::F2, SHIFT};
        case 25: return TildeKey{PadKey::F3, SHIFT};
        case 26: return TildeKey{PadKey::F4, SHIFT};
        case 28: return TildeKey{PadKey::F5, SHIFT};
        case 29: return TildeKey{PadKey::F6, SHIFT};
        case 31: return TildeKey{PadKey::F7, SHIFT};
        case 32: return TildeKey{PadKey::F8, SHIFT};
        case 33: return TildeKey{PadKey::F9, SHIFT};
        case 34: return TildeKey{PadKey::F10, SHIFT};
        default: return std::nullopt;
    }
}

// ESC [ parameters final, `start` at the byte after '['. `extra` holds modifiers already known
// (an Escape before the sequence is Alt).
DecodedInput decodeCsi(std::span<const std::uint8_t> input, std::size_t start, unsigned extra,
                       InputEnd end) {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (start < input.size() && input[start] == '[') {
        if (start + 1 >= input.size()) return DecodedInput{end == InputEnd::NOTHING_FOLLOWS ? start + 1 : 0, {}};
        const std::uint8_t letter = input[start + 1];
        if (letter >= 'A' && letter <= 'E') {
            return DecodedInput{start + 2, padKey(static_cast<PadKey>(letter - 'A'), extra)};
        }
        return DecodedInput{start + 2, {}};
    }
    std::size_t at = start;
    // Parameters and intermediates; rxvt ends Shift-modified keys with '$', which is taken as final.
    while (at < input.size() && input[at] >= 0x20 && input[at] <= 0x3F && input[at] != '$') ++at;
    if (at >= input.size()) return DecodedInput{end == InputEnd::NOTHING_FOLLOWS ? at : 0, {}};
    const std::uint8_t final = input[at];
    if ((final < 0x40 || final > 0x7E) && final != '$') return DecodedInput{at, {}};  // broken off by a control byte
    const std::size_t consumed = at + 1;
    const Parameters parameters = parseParameters(input.subspan(start, at - start));
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        const auto named = tildeKey(parameters.values[0]);
        if (!named) return DecodedInput{consumed, {}};
        // rxvt marks Shift, Ctrl and both with the final byte instead of a parameter.
        const unsigned rxvt = final == '$' ? SHIFT : final == '^' ? CTRL : final == '@' ? SHIFT | CTRL : 0;
        return DecodedInput{consumed,
                            padKey(named->key, named->modifiers | rxvt | extra | modifierBits(parameters.values[1]))};
    }
    const auto named = finalLetterKey(final);
    if (!named) return DecodedInput{consumed, {}};
    const unsigned parameterModifiers = parameters.count >= 2 ? modifierBits(parameters.values[1]) : 0;
    return DecodedInput{consumed, padKey(*named, extra | parameterModifiers)};
}

// ESC O final (application cursor and keypad keys); old xterms put a modifier digit before it.
DecodedInput decodeSs3(std::span<const std::uint8_t> input, std::size_t start, unsigned extra,
                       InputEnd end) {
    std::size_t at = start;
    while (at < input.size() && ((input[at] >= '0' && input[at] <= '9') || input[at] == ';')) ++at;
    if (at >= input.size()) {
        if (end == InputEnd::MORE_MAY_FOLLOW) return DecodedInput{};
        // Nothing came after ESC O: the user typed Alt-O.
        return at == start ? DecodedInput{start, altLetter('O')} : DecodedInput{at, {}};
    }
    const std::uint8_t final = input[at];
    const std::size_t consumed = at + 1;
    const Parameters parameters = parseParameters(input.subspan(start, at - start));
    const unsigned modifiers = extra | modifierBits(parameters.values[std::min<std::size_t>(parameters.count, 2) - 1]);
    if (const auto named = finalLetterKey(final)) return DecodedInput{consumed, padKey(*named, modifiers)};
    // The keypad in application mode: ESC O p..y are 0..9, ESC O M its Enter.
    if (final == 'M') return DecodedInput{consumed, byteKey(0x0D)};
    if (final >= 'j' && final <= 'y') {
        static constexpr std::array<std::uint8_t, 16> KEYPAD = {'*', '+', ',', '-', '.', '/', '0', '1',
                                                                '2', '3', '4', '5', '6', '7', '8', '9'};
        return DecodedInput{consumed, byteKey(KEYPAD[final - 'j'])};
    }
    return DecodedInput{consumed, {}};
}

DecodedInput decodeEscape(std::span<const std::uint8_t> input, InputEnd end) {
    const Key escapeKey = *byteKey(ESC);
    if (input.size() == 1) return end == InputEnd::MORE_MAY_FOLLOW ? DecodedInput{} : DecodedInput{1, escapeKey};
    const std::uint8_t second = input[1];
    if (second == '[') {
        const DecodedInput sequence = decodeCsi(input, 2, 0, end);
        // ESC [ with nothing complete behind it: the user typed Escape and then '['.
        if (sequence.consumed == input.size() && end == InputEnd::NOTHING_FOLLOWS && !sequence.key &&
            input.size() == 2) {
            return DecodedInput{1, escapeKey};
        }
        return sequence;
    }
    if (second == 'O') return decodeSs3(input, 2, 0, end);
    if (second == ESC) {
        // ESC ESC [ ... and ESC ESC O ...: a sequence with Alt held, as rxvt sends it.
        if (input.size() == 2) return end == InputEnd::MORE_MAY_FOLLOW ? DecodedInput{} : DecodedInput{1, escapeKey};
        if (input[2] == '[') return decodeCsi(input, 3, ALT, end);
        if (input[2] == 'O') return decodeSs3(input, 3, ALT, end);
        return DecodedInput{1, escapeKey};
    }
    if (isLetter(second)) return DecodedInput{2, altLetter(second)};  // Alt-letter sent as ESC + letter
    return DecodedInput{1, escapeKey};
}

std::size_t utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A byte of 80h or more: a UTF-8 character (given as its code page 437 byte, scan code 00h as
// for a character typed on the numeric pad), or a letter with the meta bit set, which is Alt.
DecodedInput decodeHighByte(std::span<const std::uint8_t> input, InputEnd end) {
    const std::uint8_t lead = input[0];
    const std::size_t length = utf8Length(lead);
    std::size_t continuation = 1;
    while (continuation < length && continuation < input.size() && (input[continuation] & 0xC0) == 0x80) {
        ++continuation;
    }
    if (length != 0 && continuation == length) {
        char32_t codePoint = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (input[i] & 0x3F);
        const auto character = cp437Character(codePoint);
        if (character) return DecodedInput{length, Key{*character, 0x00}};
        return DecodedInput{length, {}};
    }
    if (length != 0 && continuation == input.size() && end == InputEnd::MORE_MAY_FOLLOW) return DecodedInput{};
    const std::uint8_t plain = lead & 0x7F;
    if (isLetter(plain)) return DecodedInput{1, altLetter(plain)};
    return DecodedInput{1, {}};
}

}  // namespace

DecodedInput decodeKey(std::span<const std::uint8_t> input, InputEnd end) {
    if (input.empty()) return DecodedInput{};
    const std::uint8_t first = input[0];
    if (first == ESC) return decodeEscape(input, end);
    if (first >= 0x80) return decodeHighByte(input, end);
    return DecodedInput{1, byteKey(first)};
}

}  // namespace korvel::host
