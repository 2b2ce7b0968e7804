// Typed input: one line of text edited in place on the screen, and a number typed on the
// parameter screen's entry line.
#pragma once

#include <cstdint>

#include "ui/ui_records.h"

namespace korvel {

struct ScreenContext;

// Edits a line at the cursor in overwrite mode until RET or ESC. The caller has set the buffer's
// maximum. Sets the count on RET, lineEmpty when nothing was entered, lineEscaped on ESC.
void enterLine(ScreenContext& s, LineBuffer& buffer);
// Reads the rest of a decimal number whose first digit the caller has read and left at the cursor.
// Returns the value; numberValid tells whether it is one (at most five digits, at most 65535).
std::uint16_t enterNumber(ScreenContext& s, std::uint8_t firstCharacter);

}  // namespace korvel
