// Reading the machine's human-edited text files (description, defect lists): lines, `#` comments,
// words and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::pc {

struct TextLine {
    unsigned number = 0;       // from 1
    std::string_view content;  // without the line end and the comment
};

// The lines of a text with what follows `#` removed; CR LF and LF both end a line.
std::vector<TextLine> contentLines(std::string_view text);
// The blank-separated words of a line (blanks and tabs).
std::vector<std::string_view> words(std::string_view line);
// A decimal number of at most `max`, nothing else in the word.
std::optional<std::uint64_t> decimalNumber(std::string_view word, std::uint64_t max);
// A hexadecimal number of at most `max` (digits only, either case).
std::optional<std::uint64_t> hexadecimalNumber(std::string_view word, std::uint64_t max);
// The word quoted for a message: printable characters as they are, others as \xNN, at most 40.
std::string quoted(std::string_view word);

}  // namespace korvel::pc
