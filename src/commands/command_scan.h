// Finding the two-letter codes in a command text and reading their arguments. A text is the
// command tail (from its length byte through its last character) or the bytes read of a command
// file; positions index into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "commands/command_codes.h"

namespace korvel {

enum class ArgumentKind : std::uint8_t { NUMBER, FILE_NAME };

// The next code at or behind `position`; on a match `position` moves behind its two letters.
// None when no complete pair is left in the text (then `position` is the text's end).
std::optional<CommandCode> findNextCommand(std::span<const std::uint8_t> text,
                                           std::size_t& position);

// The argument behind a code: one character is skipped, then the characters up to the next
// separator (colon, comma, space, CR; a colon does not end a file name) or the text's end are
// taken, and `position` moves behind the separator that ended them.
std::span<const std::uint8_t> readArgument(std::span<const std::uint8_t> text,
                                           std::size_t& position, ArgumentKind kind);

}  // namespace korvel
