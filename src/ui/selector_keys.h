// What a screen hands the menu selector: its help key, its hot keys and, on a screen whose items
// are values typed on an entry line, that line and what RET and a typed number do. The handlers
// take the screen's owner, whatever it is; the selector only calls them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvel {

// What the selector does once a hot key's handler has run.
enum class AfterHotKey : std::uint8_t {
    READ_ON,        // reads on, the cursor where the handler left it
    CURSOR_BACK,    // puts the cursor back where the key found it, then reads on
    END_SELECTION,  // returns to the screen, whose result fields say why
};

// An extended key (an Alt-letter) that a menu acts on, and what it does.
template <typename Owner>
struct HotKeyOf {
    std::uint8_t code = 0;
    AfterHotKey (*handler)(Owner&) = nullptr;
};

// A screen whose items past the menu's selectLimit are values typed on a line below the menu:
// moving onto an item acts on it at once, RET acts on the items up to selectLimit, every F-key
// moves to its item, and a cursor-pad key on a value item opens the line's prompt.
struct EntryLine {
    std::uint8_t row = 0;
    std::uint8_t promptColumn = 0;
    std::string_view prompt;  // ends with "$"
    std::uint8_t column = 0;  // where the number is typed
};

// Missing handlers do nothing.
template <typename Owner>
struct SelectorKeysOf {
    bool (*help)(Owner&, std::uint8_t key) = nullptr;  // offered each key; true when it took it
    std::span<const HotKeyOf<Owner>> hotKeys;
    // With an entry line: the keys read on it, where every key but END_SELECTION reads on; RET
    // on an item up to selectLimit; a valid number typed for a value item.
    const EntryLine* entryLine = nullptr;
    std::span<const HotKeyOf<Owner>> entryLineKeys;
    void (*itemReturn)(Owner&, std::uint8_t item) = nullptr;
    bool (*valueEntered)(Owner&, std::uint8_t item, std::uint16_t value) = nullptr;
};

}  // namespace korvel
