// DISPLAY/MODIFY PARAMETERS: the screen that shows and changes the working drive parameters.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "ui/menu_selector.h"

namespace korvel {

enum class ParameterRows : std::uint8_t { ALL, CURRENT };

// Main menu F1: the controller check, the screen, and the selector with these keys until ESC.
void runParameterScreen(Program& p, const SelectorKeys& keys);

// Writes the values of all 14 items, or only those of the menu's current item.
void showParameterValues(Program& p, ParameterRows rows);

// After a change: the values again (unless screenDisturbed), biosDrive and the active table
// brought up to date, and the cursor back where the selector had it.
void refreshParameterScreen(Program& p, ParameterRows rows);

}  // namespace korvel
