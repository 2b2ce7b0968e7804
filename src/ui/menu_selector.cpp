#include "ui/menu_selector.h"

#include <algorithm>

#include "ui/screen_context.h"
#include "ui/decimal.h"
#include "ui/direct_video.h"
#include "ui/key_codes.h"
#include "ui/keyboard_entry.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

// The cursor-pad codes other than Up and Down, and the range of the F-keys and Shift-F-keys.
constexpr std::uint8_t CURSOR_PAD_FIRST = 0x45;
constexpr std::uint8_t CURSOR_PAD_LAST = keys::DELETE;
constexpr std::uint8_t FUNCTION_KEY_LAST = keys::SHIFT_F4;
// Shift-F1 to Shift-F4 are taken as F11 to F14.
constexpr std::uint8_t SHIFT_TO_ELEVEN = 0x0F;

// Item i's text within the table (empty past its end).
std::string_view itemText(const MenuDefinition& menu, std::uint8_t item) {
    const std::size_t start = std::size_t{menu.itemStride} * item;
    if (start >= menu.itemTable.size()) return {};
    return menu.itemTable.substr(start, menu.itemStride);
}

// Moves the real cursor only; cursorRow and cursorColumn keep the item's position.
void moveRealCursor(ScreenContext& s, std::uint8_t row, std::uint8_t column) {
    s.video.setCursor(DISPLAY_PAGE, {row, column});
}

// Blanks the entry row from column through 75.
void clearEntryRow(ScreenContext& s, const EntryLine& line, std::uint8_t column) {
    moveRealCursor(s, line.row, column);
    clearToLineEnd(s);
}

// Writes item's text at its row and the item column in attribute; cursorRow names its row.
void printItem(ScreenContext& s, std::uint8_t item, std::uint8_t attribute) {
    const MenuDefinition& menu = s.ui.menu;
    s.ui.screen.cursorRow = static_cast<std::uint8_t>(menu.firstRow + item);
    s.ui.screen.cursorColumn = menu.itemColumn;
    setCursor(s);
    printString(s, itemText(menu, item), attribute);
}

// One call of runSelector: the main loop and the steps it branches to, each returning the next.
class Selection {
public:
    Selection(ScreenContext& screen, SelectorCalls& calls)
        : s(screen), calls(calls), entryLine(calls.entryLine()), menu(screen.ui.menu) {}

    void run();

private:
    enum class Step { SCAN, RETURN_KEY, EXTENDED, MOVE, HOT_KEY, ITEM_ACTION, ENTRY_PROMPT,
                      ENTRY_READ, DONE };

    Step scan();
    Step extendedKey();
    Step move();
    Step hotKey();
    Step itemAction();
    Step entryPrompt();
    Step entryRead();

    Step finish(std::uint8_t key) {
        s.ui.selectorResult.key = key;
        return Step::DONE;
    }
    bool helpTakes(std::uint8_t key) { return calls.help(key); }

    ScreenContext& s;
    SelectorCalls& calls;
    const EntryLine* entryLine;  // a value screen's, else none
    MenuDefinition& menu;
    SelectorState& state = s.ui.selector;
    SelectorResult& result = s.ui.selectorResult;
    std::uint8_t code = 0;     // the extended code being handled
    std::uint8_t from = 0;     // where Move starts
    bool moveDown = true;
    bool byReturn = false;     // the item action follows RET, not a move
};

void Selection::run() {
    result.screenDisturbed = false;
    result.directChoice = false;
    result.rescan = false;
    // Cleared on entry too, so that a scan after a redraw does not report the emptied list again.
    result.listCleared = false;
    state.columnAtEntry = s.ui.screen.cursorColumn;
    menu.itemColumn = s.ui.screen.cursorColumn;

    Step step = Step::SCAN;
    while (step != Step::DONE) {
        switch (step) {
        case Step::SCAN: step = scan(); break;
        case Step::RETURN_KEY:
            if (entryLine != nullptr) {
                byReturn = true;
                step = Step::ITEM_ACTION;
            } else {
                step = finish(RESULT_RETURN);
            }
            break;
        case Step::EXTENDED: step = extendedKey(); break;
        case Step::MOVE: step = move(); break;
        case Step::HOT_KEY: step = hotKey(); break;
        case Step::ITEM_ACTION: step = itemAction(); break;
        case Step::ENTRY_PROMPT: step = entryPrompt(); break;
        case Step::ENTRY_READ: step = entryRead(); break;
        case Step::DONE: break;
        }
    }
}

Selection::Step Selection::scan() {
    state.valueEntry = false;
    const std::uint8_t key = s.keyboard.readCharacter();
    if (helpTakes(key)) return Step::SCAN;
    if (menu.lastItem == 0) {
        // The results display: only ESC (and H above) act; hot keys do not work here.
        if (key == keys::EXTENDED) s.keyboard.readCharacter();
        return key == keys::ESCAPE ? finish(RESULT_ESCAPE) : Step::SCAN;
    }
    if (key == keys::RETURN) return Step::RETURN_KEY;
    if (key == keys::ESCAPE) return finish(RESULT_ESCAPE);
    if (key != keys::EXTENDED) return Step::SCAN;
    code = s.keyboard.readCharacter();
    return Step::EXTENDED;
}

Selection::Step Selection::extendedKey() {
    state.fKeyChosen = false;
    from = menu.currentItem;
    if (code == keys::DOWN || code == keys::UP) {
        moveDown = code == keys::DOWN;
        return Step::MOVE;
    }
    if (code < keys::F1 || code > FUNCTION_KEY_LAST) return Step::HOT_KEY;
    if (menu.isMainMenu) {
        // F1 to F8 choose their item at once; every other F-key or pad key asks for a rescan.
        if (code <= keys::F8) {
            result.directChoice = true;
            return finish(static_cast<std::uint8_t>(code - keys::F1));
        }
        result.rescan = true;
        return Step::DONE;
    }
    if (code >= CURSOR_PAD_FIRST && code <= CURSOR_PAD_LAST) {
        if (entryLine != nullptr && menu.currentItem > menu.selectLimit) return Step::ENTRY_PROMPT;
        return Step::HOT_KEY;
    }
    if (entryLine == nullptr && code - keys::F1 > menu.selectLimit) {
        result.rescan = true;  // an F-key that names no item of this menu
        return Step::DONE;
    }
    if (code > keys::F10) code = static_cast<std::uint8_t>(code - SHIFT_TO_ELEVEN);
    state.fKeyChosen = true;
    state.fKeyIndex = static_cast<std::uint8_t>(code - keys::F1);
    // Start one above the chosen item and move down, so that the highlight lands on it.
    from = state.fKeyIndex == 0 ? menu.lastItem : static_cast<std::uint8_t>(state.fKeyIndex - 1);
    moveDown = true;
    return Step::MOVE;
}

Selection::Step Selection::move() {
    if (menu.currentItem <= menu.lastItem) printItem(s, menu.currentItem, s.ui.colours.normalText);
    // Scanning wraps around at both ends.
    std::uint8_t next = 0;
    if (moveDown) {
        next = from >= menu.lastItem ? 0 : static_cast<std::uint8_t>(from + 1);
    } else {
        next = from == 0 || from > menu.lastItem ? menu.lastItem
                                                 : static_cast<std::uint8_t>(from - 1);
    }
    menu.currentItem = next;
    printItem(s, next, s.ui.colours.highlight);
    setCursor(s);  // at the start of the item

    if (menu.isMainMenu) return Step::SCAN;
    if (entryLine != nullptr) {
        byReturn = false;
        return Step::ITEM_ACTION;
    }
    if (state.fKeyChosen) return finish(state.fKeyIndex);  // an F-key chooses at once
    return Step::SCAN;
}

Selection::Step Selection::hotKey() {
    saveCursor(s);
    // Every extended key the screen has no handler for is ignored.
    if (const std::optional<AfterHotKey> after = calls.hotKey(code, false)) {
        switch (*after) {
            case AfterHotKey::END_SELECTION: return Step::DONE;
            case AfterHotKey::CURSOR_BACK: restoreCursor(s); return Step::SCAN;
            case AfterHotKey::READ_ON: break;
        }
    }
    return state.valueEntry ? Step::ENTRY_READ : Step::SCAN;
}

Selection::Step Selection::itemAction() {
    state.savedColumn = s.ui.screen.cursorColumn;
    state.savedRow = s.ui.screen.cursorRow;
    if (menu.currentItem > menu.selectLimit) {
        // Value entry starts as soon as the highlight reaches a value item.
        clearEntryRow(s, *entryLine, entryLine->column);
        s.ui.screen.cursorRow = state.savedRow;
        return Step::ENTRY_PROMPT;
    }
    clearEntryRow(s, *entryLine, entryLine->promptColumn);
    s.ui.screen.cursorRow = state.savedRow;
    s.ui.screen.cursorColumn = state.savedColumn;
    setCursor(s);
    if (!byReturn) return Step::SCAN;
    calls.itemReturn(menu.currentItem);
    return result.screenDisturbed ? Step::DONE : Step::SCAN;
}

Selection::Step Selection::entryPrompt() {
    clearEntryRow(s, *entryLine, entryLine->promptColumn);
    moveRealCursor(s, entryLine->row, entryLine->promptColumn);
    printString(s, entryLine->prompt, s.ui.colours.normalText);
    s.ui.screen.cursorColumn = state.savedColumn;
    return Step::ENTRY_READ;
}

Selection::Step Selection::entryRead() {
    for (;;) {
        moveRealCursor(s, entryLine->row, entryLine->column);
        const EntryKey key = readFirstEntryKey(s);
        if (key.isDigit) {
            // The key that ends the number is used up by the entry.
            const std::uint16_t value = enterNumber(s, key.character);
            if (!s.ui.numberValid) return Step::ENTRY_PROMPT;
            calls.valueEntered(menu.currentItem, value);
            return result.screenDisturbed ? Step::DONE : Step::ENTRY_PROMPT;
        }
        if (helpTakes(key.character)) continue;
        s.ui.screen.cursorColumn = state.savedColumn;
        if (key.character != keys::EXTENDED) {
            if (key.character == keys::ESCAPE) return finish(RESULT_ESCAPE);
            continue;  // RET and every other character are ignored on the entry line
        }
        if (const std::optional<AfterHotKey> after = calls.hotKey(key.extendedCode, true)) {
            if (*after == AfterHotKey::END_SELECTION) return Step::DONE;
            continue;
        }
        // Moves and F-keys come back through the item action, pad keys to the prompt.
        state.valueEntry = true;
        s.ui.screen.cursorColumn = state.columnAtEntry;
        code = key.extendedCode;
        return Step::EXTENDED;
    }
}

}  // namespace

void drawMenuItems(ScreenContext& s, std::uint8_t from, std::uint8_t to) {
    const MenuDefinition& menu = s.ui.menu;
    const std::uint8_t last = std::min(to, menu.lastItem);
    for (unsigned item = from; item <= last; ++item) {
        const std::uint8_t attribute =
            item == menu.currentItem ? s.ui.colours.highlight : s.ui.colours.normalText;
        printItem(s, static_cast<std::uint8_t>(item), attribute);
    }
    setCursor(s);  // at the start of the last item drawn
}

void drawMenu(ScreenContext& s) {
    MenuDefinition& menu = s.ui.menu;
    ScreenState& screen = s.ui.screen;
    menu.itemColumn = screen.cursorColumn;
    screen.cursorRow = menu.firstRow;
    drawMenuItems(s, 0, menu.lastItem);

    BoxGeometry& box = screen.boxGeometry;
    box.top = static_cast<std::uint8_t>(menu.firstRow - 1);
    box.left = static_cast<std::uint8_t>(menu.itemColumn - 2);
    box.height = static_cast<std::uint8_t>(menu.lastItem + 3);
    box.innerWidth = static_cast<std::uint8_t>(menu.itemStride + 2 + menu.boxExtraWidth);
    screen.boxAttribute = s.ui.colours.menuBox;
    drawBox(s);

    const SideLabels& labels = menu.sideLabels;
    for (unsigned item = labels.firstItem; item < labels.firstItem + labels.count; ++item) {
        moveRealCursor(s, static_cast<std::uint8_t>(menu.firstRow + item), labels.column);
        printString(s, labels.text, s.ui.colours.normalText);
    }
}

void runSelector(ScreenContext& s, SelectorCalls& calls) { Selection(s, calls).run(); }

void markScreenDisturbed(ScreenContext& s) { s.ui.selectorResult.screenDisturbed = true; }

void saveCursor(ScreenContext& s) { s.ui.selector.savedCursor = s.video.getCursor(DISPLAY_PAGE); }

void restoreCursor(ScreenContext& s) {
    s.ui.screen.cursorRow = s.ui.selector.savedCursor.row;
    s.ui.screen.cursorColumn = s.ui.selector.savedCursor.column;
    setCursor(s);
}

EntryKey readFirstEntryKey(ScreenContext& s) {
    EntryKey key;
    key.character = s.keyboard.readCharacter();
    if (key.character == keys::EXTENDED) {
        key.extendedCode = s.keyboard.readCharacter();
        return key;
    }
    key.isDigit = isDecimalDigit(key.character);
    // A digit is echoed where it was typed; the number entry writes it again and moves on.
    if (key.isDigit) {
        s.video.writeCharacter(DISPLAY_PAGE, key.character, s.ui.colours.normalText, 1);
    }
    return key;
}

}  // namespace korvel
