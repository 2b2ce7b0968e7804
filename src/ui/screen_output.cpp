/*
 * Writes and clears text on the display page through the video service. Two positions are in play:
 * the requested one in ScreenState, which setCursor applies, and the real cursor, where output
 * starts and which it moves along. Printing leaves the request alone, so a later setCursor returns
 * to the start of the text. Colours come from the shared scheme unless the caller passes an
 * attribute.
 */
#include "ui/screen_output.h"

#include <algorithm>
#include <array>

#include "core/program.h"
#include "ui/decimal.h"

namespace korvel {

namespace {

VideoService& video(Program& p) { return p.platform.video; }

// The 00h case also stops at the filler of an item table, and 0Dh at the end of a typed line.
bool endsText(std::uint8_t character) {
    return character == '$' || character == 0x00 || character == 0x0D;
}

// Blanks the cells of one row from `from` through column `last`.
void clearRow(Program& p, CursorPosition from, std::uint8_t last) {
    // With the cursor already past the last column, say at 78 when clearing through 75, the
    // window's right edge would lie left of its left edge.
    if (from.column > last) return;
    // Scrolling by 0 lines is the BIOS request to blank the whole window.
    video(p).scrollUp(0, p.ui.colours.blank, from, CursorPosition{from.row, last});
}

// advanceCursor from `at`, where the cursor stands; returns where it stands then (read again
// only where a new line moved it).
CursorPosition advanceCursorFrom(Program& p, CursorPosition at) {
    // Column 78 still steps to 79; only a step from 79 starts a new line.
    if (at.column + 1 > LAST_COLUMN) {
        newLine(p);
        // The row can't be computed as row + 1, because on row 24 the screen scrolls and the
        // cursor stays on that row.
        return video(p).getCursor(DISPLAY_PAGE);
    }
    ++at.column;
    video(p).setCursor(DISPLAY_PAGE, at);
    return at;
}

}  // namespace

void setCursor(Program& p) {
    video(p).setCursor(DISPLAY_PAGE, {p.ui.screen.cursorRow, p.ui.screen.cursorColumn});
}

void setCursorToMenuColumn(Program& p) {
    video(p).setCursor(DISPLAY_PAGE, {p.ui.screen.cursorRow, MENU_COLUMN});
}

// Repeated calls add up: from column 12 they give 17, then 22.
void setCursorIndented(Program& p) {
    p.ui.screen.cursorColumn = static_cast<std::uint8_t>(p.ui.screen.cursorColumn + INDENT_COLUMNS);
    setCursor(p);
}

void advanceCursor(Program& p) { advanceCursorFrom(p, video(p).getCursor(DISPLAY_PAGE)); }

// Moves only the real cursor; cursorRow keeps its old value.
void newLine(Program& p) {
    p.platform.dos.displayOutput(0x0D);
    p.platform.dos.displayOutput(0x0A);
}

void printString(Program& p, std::string_view text, std::uint8_t attribute) {
    // The position is read once and then tracked in `at`, which saves a cursor query for each
    // character.
    CursorPosition at = video(p).getCursor(DISPLAY_PAGE);
    for (const char c : text) {
        const auto character = static_cast<std::uint8_t>(c);
        if (endsText(character)) return;
        video(p).writeCharacter(DISPLAY_PAGE, character, attribute, 1);
        at = advanceCursorFrom(p, at);
    }
}

void placeCursor(Program& p, std::uint8_t row, std::uint8_t column) {
    p.ui.screen.cursorRow = row;
    p.ui.screen.cursorColumn = column;
    setCursor(p);
}

void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text,
             std::uint8_t attribute) {
    placeCursor(p, row, column);
    printString(p, text, attribute);
}

void printAt(Program& p, std::uint8_t row, std::uint8_t column, std::string_view text) {
    printAt(p, row, column, text, p.ui.colours.normalText);
}

void clearRowFrom(Program& p, std::uint8_t row, std::uint8_t column) {
    placeCursor(p, row, column);
    clearToLineEnd(p);
}

// The digits are written without printString's end test, since their count alone bounds the loop.
void printNumber(Program& p, std::uint16_t value) {
    const DecimalDigits digits = decimalDigits(value);
    CursorPosition at = video(p).getCursor(DISPLAY_PAGE);
    for (const std::uint8_t digit : digits.text()) {
        video(p).writeCharacter(DISPLAY_PAGE, digit, p.ui.colours.normalText, 1);
        at = advanceCursorFrom(p, at);
    }
}

void printHexByte(Program& p, std::uint8_t value) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    // For A7h the shift gives 10, which selects "A", and the mask gives 7. The view's length ends
    // the text, so no "$" is needed.
    const std::array<char, 2> text{DIGITS[value >> 4], DIGITS[value & 0x0F]};
    printString(p, std::string_view(text.data(), text.size()), p.ui.colours.normalText);
}

// The new row stays in cursorRow, so a second call writes one row lower still. The digits follow
// the label because printString leaves the real cursor just after it.
void showErrorCodeLine(Program& p, std::uint8_t status) {
    placeCursor(p, static_cast<std::uint8_t>(p.ui.screen.cursorRow + 1), p.ui.screen.cursorColumn);
    printString(p, "THE ERROR CODE WAS : $", p.ui.colours.normalText);
    printHexByte(p, status);
}

void clearScreen(Program& p) {
    video(p).scrollUp(0, p.ui.colours.blank, {0, 0}, {LAST_ROW, LAST_COLUMN});
}

// Starts from the real cursor, not the requested position, so callers must place the cursor first.
void clearToLineEnd(Program& p) {
    clearRow(p, video(p).getCursor(DISPLAY_PAGE), LINE_END_COLUMN);
}

// The sum is formed as an int, so it can't wrap before it is limited: column 70 with 20 cells
// gives 90, cut to 79. A count of 0 still blanks the cell under the cursor.
void clearCells(Program& p, std::uint8_t cells) {
    const CursorPosition at = video(p).getCursor(DISPLAY_PAGE);
    // Never past the row's end.
    clearRow(p, at, static_cast<std::uint8_t>(std::min(at.column + cells, int{LAST_COLUMN})));
}

}  // namespace korvel
