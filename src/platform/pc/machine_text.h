// Reading the machine's human-edited text files (description, defect lists): lines, `#` comments,
// words and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"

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
// A decimal number from `least` to `most` for the setting `name`; the problem is
// "malformed NAME "WORD" (RANGE)" when the word is no number, "NAME N is out of range (RANGE)"
// when it is one outside; RANGE is "least to most" unless `range` says it otherwise.
Outcome<std::uint64_t> rangedNumber(std::string_view word, std::string_view name, std::uint64_t least,
                                    std::uint64_t most, std::string_view range = {});
// A hexadecimal number of at most `max` (digits only, either case).
std::optional<std::uint64_t> hexadecimalNumber(std::string_view word, std::uint64_t max);
// The word quoted for a message: printable characters as they are, others as \xNN, at most 40.
std::string quoted(std::string_view word);

}  // namespace korvel::pc
