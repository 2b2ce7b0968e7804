// DISPLAY/MODIFY PARAMETERS: the screen that shows and changes the working drive parameters.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "drive/parameter_screen_keys.h"
#include "ui/menus.h"

namespace korvel {

enum class ParameterRows : std::uint8_t { ALL, CURRENT };

extern const MenuLayout PARAMETER_MENU;

// Main menu F1: the controller check, the screen, and its selector until ESC.
void runParameterScreen(Program& p, const DriveLogSteps& log);
// The screen's selector with its keys, once the screen is drawn.
void runParameterSelector(Program& p, const DriveLogSteps& log);

// Writes the values of all 14 items, or only those of the menu's current item.
void showParameterValues(ScreenContext& s, const DriveRecords& drive, ParameterRows rows);

// After a change: the values again (unless screenDisturbed), biosDrive and the active table
// brought up to date, and the cursor back where the selector had it.
void refreshParameterScreen(Program& p, ParameterRows rows);

}  // namespace korvel
