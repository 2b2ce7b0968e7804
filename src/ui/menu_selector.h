// The menu selector that every menu screen runs: drawing the menu of the shared MenuDefinition,
// scanning it with the keys, the hot keys, and the parameter screen's entry line.
#pragma once

#include <cstdint>

namespace korvel {

struct Program;

// Draws the items and the box of the current menu at the item column the screen passes in
// cursorColumn; leaves the cursor on the last item's row.
void drawMenu(Program& p);
// Draws the items from the one on cursorRow (firstRow + from) through item `to`, the current one
// in highlight. Leaves cursorRow on the last item drawn and the cursor at its start.
void drawMenuItems(Program& p, std::uint8_t from, std::uint8_t to);
// Reads keys until a choice, ESC or a signal for the screen; results in p.ui.selectorResult and
// the menu's currentItem. The screen sets cursorColumn to the item column first.
void runSelector(Program& p);

// Remember the real cursor, and put it (and cursorRow, cursorColumn) back there.
void saveCursor(Program& p);
void restoreCursor(Program& p);

// The first key read on the parameter screen's entry line; a digit is echoed at the cursor.
struct EntryKey {
    std::uint8_t character = 0;
    std::uint8_t extendedCode = 0;  // 00h when the key was not extended
    bool isDigit = false;
};
EntryKey readFirstEntryKey(Program& p);

}  // namespace korvel
