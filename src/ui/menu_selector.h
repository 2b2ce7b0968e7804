// The menu selector that every menu screen runs: drawing the menu of the shared MenuDefinition,
// scanning it with the keys, the hot keys the screen hands it, and the parameter screen's entry line.
#pragma once

#include <cstdint>
#include <span>

namespace korvel {

struct Program;

// What the selector does once a hot key's handler has run.
enum class AfterHotKey : std::uint8_t {
    READ_ON,        // reads on, the cursor where the handler left it
    CURSOR_BACK,    // puts the cursor back where the key found it, then reads on
    END_SELECTION,  // returns to the screen, whose result fields say why
};

// An extended key (an Alt-letter) that a menu acts on, and what it does.
struct HotKey {
    std::uint8_t code = 0;
    AfterHotKey (*handler)(Program&) = nullptr;
};

// What a screen hands its selector: the help key, its hot keys and, on the parameter screen, what
// RET on an item and a number typed on the entry line do. Missing handlers do nothing.
struct SelectorKeys {
    bool (*help)(Program&, std::uint8_t key) = nullptr;  // offered each key; true when it took it
    std::span<const HotKey> hotKeys;
    std::span<const HotKey> entryLineKeys;  // on the entry line, where every key but END_SELECTION reads on
    void (*itemReturn)(Program&, std::uint8_t item) = nullptr;
    bool (*valueEntered)(Program&, std::uint8_t item, std::uint16_t value) = nullptr;
};

// Draws the items and the box of the current menu at the item column the screen passes in
// cursorColumn; leaves the cursor on the last item's row.
void drawMenu(Program& p);
// Draws the items from the one on cursorRow (firstRow + from) through item `to`, the current one
// in highlight. Leaves cursorRow on the last item drawn and the cursor at its start.
void drawMenuItems(Program& p, std::uint8_t from, std::uint8_t to);
// Reads keys until a choice, ESC or a signal for the screen; results in p.ui.selectorResult and
// the menu's currentItem. The screen sets cursorColumn to the item column first.
void runSelector(Program& p, const SelectorKeys& keys);

// A prompt wrote over the running screen: the selector returns at once and the screen is drawn again.
void markScreenDisturbed(Program& p);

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
