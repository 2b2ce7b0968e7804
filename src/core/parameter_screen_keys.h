// The keys of the parameter screen, whose drive switch and Alt-D take the drive log along: handed
// to the screen from here, above both the drive and the data folders.
#pragma once

#include "ui/menu_selector.h"

namespace korvel {

extern const SelectorKeys PARAMETER_SCREEN_KEYS;

}  // namespace korvel
