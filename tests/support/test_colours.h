// The one colour set of the tests: attributes that differ from each other and from both of the
// program's own schemes, so that a text written in the wrong one shows.
#pragma once

#include "ui/ui_records.h"

namespace korvel {

inline constexpr ColourScheme TEST_COLOURS{.normalText = 0x1E, .label = 0x1A, .highlight = 0x4F,
                                           .menuBox = 0x13, .blank = 0x17, .helpWindow = 0x20,
                                           .helpText = 0x2E, .helpBorder = 0x2F};

}  // namespace korvel
