// What the parameter screen's items do: the toggles of F2 and F3 and the value rules of F4 to F14
// (F1, the drive switch, takes the drive log with it). The selector calls these with the item's
// index (F1 = 0 ... F14 = 13).
#pragma once

#include <cstdint>

#include "core/program.h"

namespace korvel {

// RET on item 1 (retries) or 2 (ECC retries): switches it, redraws and makes it active. Other
// indexes do nothing.
void toggleParameterItem(Program& p, std::uint8_t item);

// A number typed for item 3 (F4) to 13 (F14). Returns whether the item's rule accepts it; an
// accepted value is stored, redrawn and made active, and the cursor is put back where the
// selector had it. A refused value, or an index outside 3 to 13, changes nothing.
bool applyParameterValue(Program& p, std::uint8_t item, std::uint16_t value);

}  // namespace korvel
