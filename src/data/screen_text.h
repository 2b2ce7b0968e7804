// Stored text fields as texts the screen output takes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/screen_output.h"

namespace korvel {

// The bytes of a stored text field as a text the screen output takes.
inline std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace korvel
