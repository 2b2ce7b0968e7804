/*
 * Puts text at a given place by storing row and column in the shared p.ui.screen, then calling
 * setCursor before the output.
 */
#include "data/screen_text.h"

#include "ui/screen_output.h"

namespace korvel {

void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text,
             std::uint8_t attribute) {
    p.ui.screen.cursorRow = row;
    p.ui.screen.cursorColumn = column;
    setCursor(p);
    printString(p, text, attribute);
}

void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text) {
    // The colour is read at each call, so a changed normalText shows from the next print.
    printAt(p, row, column, text, p.ui.colours.normalText);
}

void clearRowFrom(Program& p, std::uint8_t row, std::uint8_t column) {
    p.ui.screen.cursorRow = row;
    p.ui.screen.cursorColumn = column;
    setCursor(p);
    clearToLineEnd(p);
}

}  // namespace korvel
