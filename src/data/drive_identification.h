// The one-time prompt for a new bad-track file's identification.
#pragma once

#include <cstdint>

#include "core/program.h"

namespace korvel {

enum class ListChoice : std::uint8_t { START_EMPTY, KEEP_CURRENT };

// On a screen the caller has cleared: asks for the model and serial number, stamps the date,
// writes the 1000-byte image into the file just created (handle) and closes it.
void promptDriveIdentification(Program& p, std::uint16_t handle, ListChoice list);

}  // namespace korvel
