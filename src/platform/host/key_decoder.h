// Turns the bytes a terminal sends for a key (xterm, tmux and screen, the Linux console) into the
// key the PC BIOS reports: its character and scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/keyboard.h"

namespace korvel::host {

// Whether more bytes may still arrive for a sequence: a lone Escape is a key only once the
// short delay after it has passed with nothing behind it.
enum class InputEnd { MORE_MAY_FOLLOW, NOTHING_FOLLOWS };

struct DecodedInput {
    std::size_t consumed = 0;  // 0: the bytes begin a sequence that is not complete yet
    std::optional<Key> key;    // empty when the consumed bytes are no key the PC has
};

// Decodes the first key of `input` (not empty).
DecodedInput decodeKey(std::span<const std::uint8_t> input, InputEnd end);

}  // namespace korvel::host
