#include "commands/command_scan.h"

#include <algorithm>

namespace korvel {

namespace {

// Both letters must come from the same table: a mixed pair such as "Cf" is no code.
std::optional<CommandCode> codeOfPair(std::uint8_t first, std::uint8_t second) {
    for (std::size_t code = 0; code < COMMAND_CODE_COUNT; ++code) {
        for (std::string_view table : {COMMAND_CODES_LOWER, COMMAND_CODES_UPPER}) {
            if (first == static_cast<std::uint8_t>(table[2 * code]) &&
                second == static_cast<std::uint8_t>(table[2 * code + 1])) {
                return static_cast<CommandCode>(code);
            }
        }
    }
    return std::nullopt;
}

// Line feed and tab are no separators; a colon does not end a file name (a drive letter may
// stand in front of it).
bool endsArgument(std::uint8_t character, ArgumentKind kind) {
    switch (character) {
        case ',':
        case ' ':
        case '\r':
            return true;
        case ':':
            return kind == ArgumentKind::NUMBER;
        default:
            return false;
    }
}

}  // namespace

std::optional<CommandCode> findNextCommand(std::span<const std::uint8_t> text,
                                           std::size_t& position) {
    // Any two consecutive characters that form a code count, also inside a word.
    for (; position + 1 < text.size(); ++position) {
        if (const auto code = codeOfPair(text[position], text[position + 1])) {
            position += 2;
            return code;
        }
    }
    position = std::max(position, text.size());
    return std::nullopt;
}

std::span<const std::uint8_t> readArgument(std::span<const std::uint8_t> text,
                                           std::size_t& position, ArgumentKind kind) {
    // The character right behind the code is skipped, whatever it is.
    const std::size_t start = std::min(position + 1, text.size());
    std::size_t end = start;
    while (end < text.size() && !endsArgument(text[end], kind)) {
        ++end;
    }
    position = end < text.size() ? end + 1 : end;
    return text.subspan(start, end - start);
}

}  // namespace korvel
