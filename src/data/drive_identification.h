// The one-time prompt for a new bad-track file's identification.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/program.h"

namespace korvel {

enum class ListChoice : std::uint8_t { START_EMPTY, KEEP_CURRENT };

// On a screen the caller has cleared: asks for the model and serial number, stamps the date,
// writes the 1000-byte image into the file just created (handle, named `createdPath`) and closes
// it. When the image does not fit, that file is deleted again and the error shown.
void promptDriveIdentification(Program& p, std::uint16_t handle, std::string_view createdPath, ListChoice list);

}  // namespace korvel
