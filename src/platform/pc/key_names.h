// The keys a key script names, as the BIOS reports them (character, scan code).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace korvel::pc {

// RET ESC BS TAB SPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL F1-F10 S-F1..S-F4
// ALT-A..ALT-Z; the names are matched without regard to case.
std::optional<Key> keyByName(std::string_view name);

// Whether a script word is `upperName` written in any case.
bool sameKeyWord(std::string_view word, std::string_view upperName);

// The key that types `character` on a US keyboard (scan code 00h for bytes no key types).
Key keyForCharacter(std::uint8_t character);

}  // namespace korvel::pc
