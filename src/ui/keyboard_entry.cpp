#include "ui/keyboard_entry.h"

#include <algorithm>

#include "ui/screen_context.h"
#include "ui/decimal.h"
#include "ui/key_codes.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint32_t LARGEST_NUMBER = 0xFFFF;
constexpr unsigned MOST_DIGITS = 5;

// Writes the character at the cursor in normalText; the cursor stays.
void echo(ScreenContext& s, std::uint8_t character) {
    s.video.writeCharacter(DISPLAY_PAGE, character, s.ui.colours.normalText, 1);
}

}  // namespace

void enterLine(ScreenContext& s, LineBuffer& buffer) {
    s.ui.lineEscaped = false;
    s.ui.lineEmpty = false;
    const std::uint8_t maximum = buffer.maximum();
    for (std::size_t position = 0; position < maximum; ++position) buffer.setCharacter(position, 0);

    const CursorPosition at = s.video.getCursor(DISPLAY_PAGE);
    ScreenState& screen = s.ui.screen;
    screen.cursorRow = at.row;
    screen.cursorColumn = at.column;  // the editing column from here on
    const std::uint8_t start = at.column;
    std::uint8_t furthest = at.column;

    for (;;) {
        const std::uint8_t key = s.keyboard.readCharacter();
        if (key == keys::EXTENDED) {
            const std::uint8_t code = s.keyboard.readCharacter();
            if (code == keys::LEFT && screen.cursorColumn > start) {
                --screen.cursorColumn;
                setCursor(s);
            } else if (code == keys::RIGHT && screen.cursorColumn < LAST_COLUMN) {
                ++screen.cursorColumn;  // Right may pass the typed text, up to column 79
                setCursor(s);
            }
            continue;  // every other extended key is ignored on an entry line
        }
        if (key == keys::RETURN) {
            buffer.setCount(static_cast<std::uint8_t>(furthest - start));
            s.ui.lineEmpty = furthest == start;
            return;
        }
        if (key == keys::ESCAPE) {
            s.ui.lineEscaped = true;  // the count is left as it was
            return;
        }
        if (key == keys::BACKSPACE) {
            // Backspace only moves back: editing overwrites, nothing is erased.
            if (screen.cursorColumn > start) {
                --screen.cursorColumn;
                setCursor(s);
            }
            continue;
        }
        const std::size_t position = screen.cursorColumn - start;
        if (position >= maximum) continue;  // the field is full
        echo(s, key);
        buffer.setCharacter(position, key);
        ++screen.cursorColumn;
        advanceCursor(s);
        // The count is the furthest position typed to, not where the cursor stands at RET.
        furthest = std::max(furthest, screen.cursorColumn);
    }
}

std::uint16_t enterNumber(ScreenContext& s, std::uint8_t firstCharacter) {
    std::uint32_t value = 0;
    unsigned digits = 0;
    s.ui.numberValid = false;
    std::uint8_t character = firstCharacter;
    for (;;) {
        // The first digit is written again where the caller echoed it; the cursor then moves on.
        echo(s, character);
        advanceCursor(s);
        if (!isDecimalDigit(character)) break;
        value = value * 10 + (character - '0');
        if (value > LARGEST_NUMBER) {
            s.ui.numberValid = false;
            break;
        }
        s.ui.numberValid = true;
        // At most five digits, leading zeros included.
        if (++digits > MOST_DIGITS) {
            s.ui.numberValid = false;
            break;
        }
        character = s.keyboard.readCharacter();
        if (character == keys::EXTENDED) {
            s.keyboard.readCharacter();  // an extended key ends the number unwritten
            break;
        }
    }
    return static_cast<std::uint16_t>(value <= LARGEST_NUMBER ? value : 0);
}

}  // namespace korvel
