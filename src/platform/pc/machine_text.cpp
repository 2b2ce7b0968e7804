/*
 * Splits text into numbered lines and words, reads numbers strictly, and quotes words for
 * messages. Lines and words are views into the caller's text, which must outlive them. Number
 * readers return nothing or a Diagnostic for a bad word; the Diagnostic has no file or line, which
 * the caller supplies.
 */
#include "platform/pc/machine_text.h"

#include <charconv>
#include <string>

namespace korvel::pc {

std::vector<TextLine> contentLines(std::string_view text) {
    std::vector<TextLine> lines;
    unsigned number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = line.substr(0, line.find('#'));
        lines.push_back(TextLine{number, line});
    }
    return lines;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> found;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t\r", at);
        if (at == std::string_view::npos) break;
        std::size_t end = line.find_first_of(" \t\r", at);
        if (end == std::string_view::npos) end = line.size();
        found.push_back(line.substr(at, end - at));
        at = end;
    }
    return found;
}

namespace {
std::optional<std::uint64_t> number(std::string_view word, std::uint64_t max, int base) {
    if (word.empty() || word.front() == '+' || word.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // The whole word must be used up: "12a" stops at the 'a' and is refused, as is "0x10" in base
    // 16. A value beyond 64 bits sets the error.
    if (error != std::errc{} || end != word.data() + word.size() || value > max) return std::nullopt;
    return value;
}
}  // namespace

std::optional<std::uint64_t> decimalNumber(std::string_view word, std::uint64_t max) {
    return number(word, max, 10);
}

Outcome<std::uint64_t> rangedNumber(std::string_view word, std::string_view name, std::uint64_t least,
                                    std::uint64_t most, std::string_view range) {
    const std::string shown =
        range.empty() ? std::to_string(least) + " to " + std::to_string(most) : std::string(range);
    // Read without the caller's limit, so that a number above it can be told from a word that is
    // no number.
    const auto value = decimalNumber(word, UINT64_MAX);
    const bool digits = !word.empty() && word.find_first_not_of("0123456789") == std::string_view::npos;
    if (value && *value >= least && *value <= most) return *value;
    // With limits 1 to 15, "0" is out of range and "x" is malformed. Twenty digits are enough to
    // show the largest 64-bit value whole.
    if (digits) {
        // A number too long for any type is out of range all the same.
        return Diagnostic{"", 0, std::string(name) + " " + std::string(word.substr(0, 20)) + (word.size() > 20 ? "..." : "") +
                                     " is out of range (" + shown + ")"};
    }
    return Diagnostic{"", 0, "malformed " + std::string(name) + " " + quoted(word) + " (" + shown + ")"};
}

std::optional<std::uint64_t> hexadecimalNumber(std::string_view word, std::uint64_t max) {
    return number(word, max, 16);
}

std::string quoted(std::string_view word) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < word.size() && i < 40; ++i) {
        // Without the unsigned type, a byte from 80h up could be negative and index outside HEX.
        const auto c = static_cast<unsigned char>(word[i]);
        // The quote and the backslash are escaped as well, so the closing quote and the \x marks
        // stay unambiguous.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    if (word.size() > 40) out += "...";
    return out + "\"";
}

}  // namespace korvel::pc
