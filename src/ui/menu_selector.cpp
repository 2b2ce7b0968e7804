#include "ui/menu_selector.h"

#include <algorithm>

#include "core/program.h"
#include "ui/decimal.h"
#include "ui/direct_video.h"
#include "ui/key_codes.h"
#include "ui/keyboard_entry.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

// The parameter screen's box also encloses the values shown beside the items.
constexpr std::uint8_t PARAMETER_BOX_EXTRA_WIDTH = 21;
constexpr std::uint8_t VALUE_LABEL_COLUMN = 35;
constexpr std::string_view VALUE_LABELS = "ROM VALUE:    ACTIVE VALUE:$";
constexpr std::uint8_t FIRST_VALUE_ITEM = 3;  // F4, the first item whose row has the labels

// The parameter screen's entry line.
constexpr std::uint8_t ENTRY_ROW = 22;
constexpr std::uint8_t ENTRY_PROMPT_COLUMN = 7;
constexpr std::uint8_t ENTRY_COLUMN = 20;
constexpr std::string_view ENTRY_PROMPT = "ENTER DATA : $";

// The cursor-pad codes other than Up and Down, and the range of the F-keys and Shift-F-keys.
constexpr std::uint8_t CURSOR_PAD_FIRST = 0x45;
constexpr std::uint8_t CURSOR_PAD_LAST = keys::DELETE;
constexpr std::uint8_t FUNCTION_KEY_LAST = keys::SHIFT_F4;
// Shift-F1 to Shift-F4 are taken as F11 to F14.
constexpr std::uint8_t SHIFT_TO_ELEVEN = 0x0F;

bool onParameterScreen(const Program& p) {
    return !p.ui.menu.isMainMenu && p.core.activeFunction == functionNumber(MainMenuItem::PARAMETERS);
}

// Item i's text within the table (empty past its end).
std::string_view itemText(const MenuDefinition& menu, std::uint8_t item) {
    const std::size_t start = std::size_t{menu.itemStride} * item;
    if (start >= menu.itemTable.size()) return {};
    return menu.itemTable.substr(start, menu.itemStride);
}

// Moves the real cursor only; cursorRow and cursorColumn keep the item's position.
void moveRealCursor(Program& p, std::uint8_t row, std::uint8_t column) {
    p.platform.video.setCursor(DISPLAY_PAGE, {row, column});
}

// Blanks the entry row from column through 75.
void clearEntryRow(Program& p, std::uint8_t column) {
    moveRealCursor(p, ENTRY_ROW, column);
    clearToLineEnd(p);
}

// Writes item's text at its row and the item column in attribute; cursorRow names its row.
void printItem(Program& p, std::uint8_t item, std::uint8_t attribute) {
    const MenuDefinition& menu = p.ui.menu;
    p.ui.screen.cursorRow = static_cast<std::uint8_t>(menu.firstRow + item);
    p.ui.screen.cursorColumn = menu.itemColumn;
    setCursor(p);
    printString(p, itemText(menu, item), attribute);
}

const HotKey* findHotKey(std::span<const HotKey> hotKeys, std::uint8_t code) {
    const auto found = std::find_if(hotKeys.begin(), hotKeys.end(), [code](const HotKey& key) { return key.code == code; });
    return found == hotKeys.end() ? nullptr : &*found;
}

// One call of runSelector: the main loop and the steps it branches to, each returning the next.
class Selection {
public:
    Selection(Program& program, const SelectorKeys& keys) : p(program), screenKeys(keys), menu(program.ui.menu) {}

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
        p.ui.selectorResult.key = key;
        return Step::DONE;
    }
    bool helpTakes(std::uint8_t key) { return screenKeys.help != nullptr && screenKeys.help(p, key); }

    Program& p;
    const SelectorKeys& screenKeys;
    MenuDefinition& menu;
    SelectorState& state = p.ui.selector;
    SelectorResult& result = p.ui.selectorResult;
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
    state.columnAtEntry = p.ui.screen.cursorColumn;
    menu.itemColumn = p.ui.screen.cursorColumn;

    Step step = Step::SCAN;
    while (step != Step::DONE) {
        switch (step) {
        case Step::SCAN: step = scan(); break;
        case Step::RETURN_KEY:
            if (onParameterScreen(p)) {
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
    const std::uint8_t key = p.platform.keyboard.readCharacter();
    if (helpTakes(key)) return Step::SCAN;
    if (menu.lastItem == 0) {
        // The results display: only ESC (and H above) act; hot keys do not work here.
        if (key == keys::EXTENDED) p.platform.keyboard.readCharacter();
        return key == keys::ESCAPE ? finish(RESULT_ESCAPE) : Step::SCAN;
    }
    if (key == keys::RETURN) return Step::RETURN_KEY;
    if (key == keys::ESCAPE) return finish(RESULT_ESCAPE);
    if (key != keys::EXTENDED) return Step::SCAN;
    code = p.platform.keyboard.readCharacter();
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
        if (onParameterScreen(p) && menu.currentItem >= FIRST_VALUE_ITEM) return Step::ENTRY_PROMPT;
        return Step::HOT_KEY;
    }
    if (!onParameterScreen(p) && code - keys::F1 > menu.selectLimit) {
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
    if (menu.currentItem <= menu.lastItem) printItem(p, menu.currentItem, p.ui.colours.normalText);
    // Scanning wraps around at both ends.
    std::uint8_t next = 0;
    if (moveDown) {
        next = from >= menu.lastItem ? 0 : static_cast<std::uint8_t>(from + 1);
    } else {
        next = from == 0 || from > menu.lastItem ? menu.lastItem
                                                 : static_cast<std::uint8_t>(from - 1);
    }
    menu.currentItem = next;
    printItem(p, next, p.ui.colours.highlight);
    setCursor(p);  // at the start of the item

    if (menu.isMainMenu) return Step::SCAN;
    if (onParameterScreen(p)) {
        byReturn = false;
        return Step::ITEM_ACTION;
    }
    if (state.fKeyChosen) return finish(state.fKeyIndex);  // an F-key chooses at once
    return Step::SCAN;
}

Selection::Step Selection::hotKey() {
    saveCursor(p);
    // Every extended key the screen has no handler for is ignored.
    if (const HotKey* hot = findHotKey(screenKeys.hotKeys, code)) {
        switch (hot->handler(p)) {
            case AfterHotKey::END_SELECTION: return Step::DONE;
            case AfterHotKey::CURSOR_BACK: restoreCursor(p); return Step::SCAN;
            case AfterHotKey::READ_ON: break;
        }
    }
    return state.valueEntry ? Step::ENTRY_READ : Step::SCAN;
}

Selection::Step Selection::itemAction() {
    state.savedColumn = p.ui.screen.cursorColumn;
    state.savedRow = p.ui.screen.cursorRow;
    if (menu.currentItem > menu.selectLimit) {
        // Value entry starts as soon as the highlight reaches a value item.
        clearEntryRow(p, ENTRY_COLUMN);
        p.ui.screen.cursorRow = state.savedRow;
        return Step::ENTRY_PROMPT;
    }
    clearEntryRow(p, ENTRY_PROMPT_COLUMN);
    p.ui.screen.cursorRow = state.savedRow;
    p.ui.screen.cursorColumn = state.savedColumn;
    setCursor(p);
    if (!byReturn) return Step::SCAN;
    if (screenKeys.itemReturn != nullptr) screenKeys.itemReturn(p, menu.currentItem);
    return result.screenDisturbed ? Step::DONE : Step::SCAN;
}

Selection::Step Selection::entryPrompt() {
    clearEntryRow(p, ENTRY_PROMPT_COLUMN);
    moveRealCursor(p, ENTRY_ROW, ENTRY_PROMPT_COLUMN);
    printString(p, ENTRY_PROMPT, p.ui.colours.normalText);
    p.ui.screen.cursorColumn = state.savedColumn;
    return Step::ENTRY_READ;
}

Selection::Step Selection::entryRead() {
    for (;;) {
        moveRealCursor(p, ENTRY_ROW, ENTRY_COLUMN);
        const EntryKey key = readFirstEntryKey(p);
        if (key.isDigit) {
            // The key that ends the number is used up by the entry.
            const std::uint16_t value = enterNumber(p, key.character);
            if (!p.ui.numberValid) return Step::ENTRY_PROMPT;
            // A refused value changes nothing.
            if (screenKeys.valueEntered != nullptr) screenKeys.valueEntered(p, menu.currentItem, value);
            return result.screenDisturbed ? Step::DONE : Step::ENTRY_PROMPT;
        }
        if (helpTakes(key.character)) continue;
        p.ui.screen.cursorColumn = state.savedColumn;
        if (key.character != keys::EXTENDED) {
            if (key.character == keys::ESCAPE) return finish(RESULT_ESCAPE);
            continue;  // RET and every other character are ignored on the entry line
        }
        if (const HotKey* hot = findHotKey(screenKeys.entryLineKeys, key.extendedCode)) {
            if (hot->handler(p) == AfterHotKey::END_SELECTION) return Step::DONE;
            continue;
        }
        // Moves and F-keys come back through the item action, pad keys to the prompt.
        state.valueEntry = true;
        p.ui.screen.cursorColumn = state.columnAtEntry;
        code = key.extendedCode;
        return Step::EXTENDED;
    }
}

}  // namespace

void drawMenuItems(Program& p, std::uint8_t from, std::uint8_t to) {
    const MenuDefinition& menu = p.ui.menu;
    const std::uint8_t last = std::min(to, menu.lastItem);
    for (unsigned item = from; item <= last; ++item) {
        const std::uint8_t attribute =
            item == menu.currentItem ? p.ui.colours.highlight : p.ui.colours.normalText;
        printItem(p, static_cast<std::uint8_t>(item), attribute);
    }
    setCursor(p);  // at the start of the last item drawn
}

void drawMenu(Program& p) {
    MenuDefinition& menu = p.ui.menu;
    ScreenState& screen = p.ui.screen;
    menu.itemColumn = screen.cursorColumn;
    screen.cursorRow = menu.firstRow;
    drawMenuItems(p, 0, menu.lastItem);

    const bool parameterScreen = onParameterScreen(p);
    BoxGeometry& box = screen.boxGeometry;
    box.top = static_cast<std::uint8_t>(menu.firstRow - 1);
    box.left = static_cast<std::uint8_t>(menu.itemColumn - 2);
    box.height = static_cast<std::uint8_t>(menu.lastItem + 3);
    box.innerWidth = static_cast<std::uint8_t>(menu.itemStride + 2 +
                                               (parameterScreen ? PARAMETER_BOX_EXTRA_WIDTH : 0));
    screen.boxAttribute = p.ui.colours.menuBox;
    drawBox(p);

    if (parameterScreen) {
        for (std::uint8_t item : {FIRST_VALUE_ITEM, std::uint8_t{FIRST_VALUE_ITEM + 1}}) {
            moveRealCursor(p, static_cast<std::uint8_t>(menu.firstRow + item), VALUE_LABEL_COLUMN);
            printString(p, VALUE_LABELS, p.ui.colours.normalText);
        }
    }
}

void runSelector(Program& p, const SelectorKeys& keys) { Selection(p, keys).run(); }

void markScreenDisturbed(Program& p) { p.ui.selectorResult.screenDisturbed = true; }

void saveCursor(Program& p) { p.ui.selector.savedCursor = p.platform.video.getCursor(DISPLAY_PAGE); }

void restoreCursor(Program& p) {
    p.ui.screen.cursorRow = p.ui.selector.savedCursor.row;
    p.ui.screen.cursorColumn = p.ui.selector.savedCursor.column;
    setCursor(p);
}

EntryKey readFirstEntryKey(Program& p) {
    EntryKey key;
    key.character = p.platform.keyboard.readCharacter();
    if (key.character == keys::EXTENDED) {
        key.extendedCode = p.platform.keyboard.readCharacter();
        return key;
    }
    key.isDigit = isDecimalDigit(key.character);
    // A digit is echoed where it was typed; the number entry writes it again and moves on.
    if (key.isDigit) {
        p.platform.video.writeCharacter(DISPLAY_PAGE, key.character, p.ui.colours.normalText, 1);
    }
    return key;
}

}  // namespace korvel
