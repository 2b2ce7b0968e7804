/*
 * Turns a key script into calls on a ScriptedKeys. The text goes through one scanner twice: first
 * with no target, to check the tokens, then with the caller's, to append what they ask for. Quoted
 * text is recognised by its opening quote; other tokens run to the next blank and are tried as
 * snapshot and break words before key names.
 */
#include "platform/pc/key_script.h"

#include <cstddef>
#include <optional>

#include "platform/pc/key_names.h"

namespace korvel::pc {

namespace {

constexpr unsigned MAX_POLLS = 100000000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<unsigned> pollCount(std::string_view digits) {
    // Nine digits give at most 999999999, which a 32-bit unsigned holds, so the sum below cannot
    // wrap; the range check then rejects 0 and anything above MAX_POLLS. Leading zeros count
    // towards the nine.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > MAX_POLLS) return std::nullopt;
    return value;
}

// A WORD:N token: the word and its colon, then the count.
bool startsWithCountWord(std::string_view token, std::string_view word) {
    // Strictly longer, so at least one character follows the colon: a bare SNAP: does not match
    // here and goes on to the key names.
    return token.size() > word.size() && sameKeyWord(token.substr(0, word.size()), word);
}

// Reads the script token by token, handing each to `into` when it is set; the first bad token
// ends the scan with its message.
Outcome<Done> scan(std::string_view text, ScriptedKeys* into) {
    std::size_t line = 1;
    std::size_t i = 0;
    auto fail = [&](std::string_view what, std::string_view token) {
        return Diagnostic{"", 0, "line " + std::to_string(line) + ": " + std::string(what) + " '" + std::string(token) + "'"};
    };
    while (i < text.size()) {
        if (isBlank(text[i])) {
            if (text[i] == '\n') ++line;
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (text[i] == '"') {
            // The next quote ends the text, as there is no escape for one; blanks and newlines
            // before it belong to the text. The message quotes at most 20 characters.
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos) return fail("text without its closing quote", text.substr(start, 20));
            const std::string_view quoted = text.substr(i + 1, close - i - 1);
            if (close + 1 < text.size() && !isBlank(text[close + 1])) {
                std::size_t end = close + 1;
                while (end < text.size() && !isBlank(text[end])) ++end;
                return fail("no blank after the quoted text", text.substr(start, end - start));
            }
            if (into != nullptr) into->addText(quoted);
            // Counted only now, so that the failures above name the line on which the quote opens.
            for (const char c : quoted) line += (c == '\n') ? 1 : 0;
            i = close + 1;
            continue;
        }
        while (i < text.size() && !isBlank(text[i])) ++i;
        const std::string_view token = text.substr(start, i - start);
        if (sameKeyWord(token, "SNAP")) {
            if (into != nullptr) into->addSnapshot();
        } else if (startsWithCountWord(token, "SNAP:")) {
            const std::optional<unsigned> n = pollCount(token.substr(5));
            if (!n) return fail("SNAP needs a poll count from 1 to 100000000:", token);
            if (into != nullptr) into->addPollSnapshot(*n);
        } else if (sameKeyWord(token, "BREAK")) {
            if (into != nullptr) into->addBreak(1);
        } else if (startsWithCountWord(token, "BREAK:")) {
            const std::optional<unsigned> n = pollCount(token.substr(6));
            if (!n) return fail("BREAK needs a poll count from 1 to 100000000:", token);
            if (into != nullptr) into->addBreak(*n);
        } else if (const std::optional<Key> key = keyByName(token)) {
            if (into != nullptr) into->addKey(*key);
        } else {
            return fail("unknown key", token);
        }
    }
    return Done{};
}

}  // namespace

Outcome<Done> parseKeyScript(std::string_view text, ScriptedKeys& into) {
    // A first pass checks every token, so that a bad script adds nothing.
    KORVEL_TRY(scan(text, nullptr));
    // The scan decides the same with or without a target, so this pass meets no bad token.
    return scan(text, &into);
}

}  // namespace korvel::pc
