// The menu selector that every menu screen runs: drawing the menu of the shared MenuDefinition,
// scanning it with the keys, the hot keys the screen hands it, and a value screen's entry line.
#pragma once

#include <cstdint>
#include <optional>

#include "ui/selector_keys.h"

namespace korvel {

struct ScreenContext;

// What the selector calls back, made by runSelector from a screen's keys and their owner.
class SelectorCalls {
public:
    virtual bool help(std::uint8_t key) = 0;
    // The handler's answer, or nothing when the key (on the entry line, or else) has none.
    virtual std::optional<AfterHotKey> hotKey(std::uint8_t code, bool onEntryLine) = 0;
    virtual void itemReturn(std::uint8_t item) = 0;
    virtual void valueEntered(std::uint8_t item, std::uint16_t value) = 0;
    virtual const EntryLine* entryLine() const = 0;

protected:
    ~SelectorCalls() = default;
};

// Draws the items and the box of the current menu at the item column the screen passes in
// cursorColumn; leaves the cursor on the last item's row.
void drawMenu(ScreenContext& s);
// Draws the items from the one on cursorRow (firstRow + from) through item `to`, the current one
// in highlight. Leaves cursorRow on the last item drawn and the cursor at its start.
void drawMenuItems(ScreenContext& s, std::uint8_t from, std::uint8_t to);
// Reads keys until a choice, ESC or a signal for the screen; results in ui.selectorResult and
// the menu's currentItem. The screen sets cursorColumn to the item column first.
void runSelector(ScreenContext& s, SelectorCalls& calls);

// runSelector with a screen's keys, whose handlers are given `owner`.
template <typename Owner>
void runSelector(ScreenContext& s, Owner& owner, const SelectorKeysOf<Owner>& keys) {
    class Calls final : public SelectorCalls {
    public:
        Calls(Owner& owner, const SelectorKeysOf<Owner>& keys) : owner_(owner), keys_(keys) {}
        bool help(std::uint8_t key) override { return keys_.help != nullptr && keys_.help(owner_, key); }
        std::optional<AfterHotKey> hotKey(std::uint8_t code, bool onEntryLine) override {
            for (const HotKeyOf<Owner>& hot : onEntryLine ? keys_.entryLineKeys : keys_.hotKeys) {
                if (hot.code == code) return hot.handler(owner_);
            }
            return std::nullopt;
        }
        void itemReturn(std::uint8_t item) override {
            if (keys_.itemReturn != nullptr) keys_.itemReturn(owner_, item);
        }
        void valueEntered(std::uint8_t item, std::uint16_t value) override {
            // A refused value changes nothing.
            if (keys_.valueEntered != nullptr) keys_.valueEntered(owner_, item, value);
        }
        const EntryLine* entryLine() const override { return keys_.entryLine; }

    private:
        Owner& owner_;
        const SelectorKeysOf<Owner>& keys_;
    };
    Calls calls(owner, keys);
    runSelector(s, calls);
}

// The same for a screen whose owner is the screen's context itself.
template <typename Owner>
void runSelector(Owner& owner, const SelectorKeysOf<Owner>& keys) {
    runSelector(owner, owner, keys);
}

// A prompt wrote over the running screen: the selector returns at once and the screen is drawn again.
void markScreenDisturbed(ScreenContext& s);

// Remember the real cursor, and put it (and cursorRow, cursorColumn) back there.
void saveCursor(ScreenContext& s);
void restoreCursor(ScreenContext& s);

// The first key read on a value screen's entry line; a digit is echoed at the cursor.
struct EntryKey {
    std::uint8_t character = 0;
    std::uint8_t extendedCode = 0;  // 00h when the key was not extended
    bool isDigit = false;
};
EntryKey readFirstEntryKey(ScreenContext& s);

}  // namespace korvel
