/*
 * Writes text, numbers and blanks on display page 0, taking the video service's real cursor as the
 * output position. The fields cursorRow and cursorColumn are only a requested position: setCursor
 * pushes them to the video service, while printString, printNumber and the clearing functions read
 * the real cursor and leave the fields alone. After printing, the two therefore differ, and
 * another setCursor goes back to the requested place.
 */
#include "ui/screen_output.h"

#include <algorithm>
#include <array>

#include "ui/screen_context.h"
#include "ui/decimal.h"

namespace korvel {

namespace {

VideoService& video(ScreenContext& s) { return s.video; }

bool endsText(std::uint8_t character) {
    return character == '$' || character == 0x00 || character == 0x0D;
}

// Blanks the cells of one row from `from` through column `last`.
void clearRow(ScreenContext& s, CursorPosition from, std::uint8_t last) {
    // With the cursor already on columns 76 to 79, clearToLineEnd arrives here with a start beyond
    // its last column, and nothing is blanked.
    if (from.column > last) return;
    // A scroll count of 0 tells the BIOS to blank the whole window rather than move its rows.
    video(s).scrollUp(0, s.ui.colours.blank, from, CursorPosition{from.row, last});
}

// advanceCursor from `at`, where the cursor stands; returns where it stands then (read again
// only where a new line moved it).
CursorPosition advanceCursorFrom(ScreenContext& s, CursorPosition at) {
    if (at.column + 1 > LAST_COLUMN) {
        newLine(s);
        // On row 24 the line feed scrolls the screen and the row stays 24, so adding one to the
        // row would give a wrong position.
        return video(s).getCursor(DISPLAY_PAGE);
    }
    ++at.column;
    video(s).setCursor(DISPLAY_PAGE, at);
    return at;
}

}  // namespace

void setCursor(ScreenContext& s) {
    video(s).setCursor(DISPLAY_PAGE, {s.ui.screen.cursorRow, s.ui.screen.cursorColumn});
}

void setCursorToMenuColumn(ScreenContext& s) {
    video(s).setCursor(DISPLAY_PAGE, {s.ui.screen.cursorRow, MENU_COLUMN});
}

// Repeated calls add up: from column 12 the first goes to 17, the second to 22.
void setCursorIndented(ScreenContext& s) {
    s.ui.screen.cursorColumn = static_cast<std::uint8_t>(s.ui.screen.cursorColumn + INDENT_COLUMNS);
    setCursor(s);
}

void advanceCursor(ScreenContext& s) { advanceCursorFrom(s, video(s).getCursor(DISPLAY_PAGE)); }

void newLine(ScreenContext& s) {
    s.dos.displayOutput(0x0D);
    s.dos.displayOutput(0x0A);
}

void printString(ScreenContext& s, std::string_view text, std::uint8_t attribute) {
    CursorPosition at = video(s).getCursor(DISPLAY_PAGE);
    for (const char c : text) {
        const auto character = static_cast<std::uint8_t>(c);
        // Tested before writing, so the end character itself never reaches the screen.
        if (endsText(character)) return;
        video(s).writeCharacter(DISPLAY_PAGE, character, attribute, 1);
        at = advanceCursorFrom(s, at);
    }
}

void placeCursor(ScreenContext& s, std::uint8_t row, std::uint8_t column) {
    s.ui.screen.cursorRow = row;
    s.ui.screen.cursorColumn = column;
    setCursor(s);
}

void printAt(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::string_view text,
             std::uint8_t attribute) {
    placeCursor(s, row, column);
    printString(s, text, attribute);
}

void printAt(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::string_view text) {
    printAt(s, row, column, text, s.ui.colours.normalText);
}

void clearRowFrom(ScreenContext& s, std::uint8_t row, std::uint8_t column) {
    placeCursor(s, row, column);
    clearToLineEnd(s);
}

void printNumber(ScreenContext& s, std::uint16_t value) {
    const DecimalDigits digits = decimalDigits(value);
    CursorPosition at = video(s).getCursor(DISPLAY_PAGE);
    for (const std::uint8_t digit : digits.text()) {
        video(s).writeCharacter(DISPLAY_PAGE, digit, s.ui.colours.normalText, 1);
        at = advanceCursorFrom(s, at);
    }
}

void printHexByte(ScreenContext& s, std::uint8_t value) {
    constexpr std::string_view DIGITS = "0123456789ABCDEF";
    // The high four bits pick the first digit: 4Fh gives "4", then "F".
    const std::array<char, 2> text{DIGITS[value >> 4], DIGITS[value & 0x0F]};
    printString(s, std::string_view(text.data(), text.size()), s.ui.colours.normalText);
}

void showErrorCodeLine(ScreenContext& s, std::uint8_t status) {
    // The field keeps the new row, so a second call writes one row lower still.
    placeCursor(s, static_cast<std::uint8_t>(s.ui.screen.cursorRow + 1), s.ui.screen.cursorColumn);
    printString(s, "THE ERROR CODE WAS : $", s.ui.colours.normalText);
    printHexByte(s, status);
}

void clearScreen(ScreenContext& s) {
    video(s).scrollUp(0, s.ui.colours.blank, {0, 0}, {LAST_ROW, LAST_COLUMN});
}

void clearToLineEnd(ScreenContext& s) {
    clearRow(s, video(s).getCursor(DISPLAY_PAGE), LINE_END_COLUMN);
}

// Both ends are included: column 10 with 5 cells blanks columns 10 to 15, and column 70 with 20
// stops at 79.
void clearCells(ScreenContext& s, std::uint8_t cells) {
    const CursorPosition at = video(s).getCursor(DISPLAY_PAGE);
    // Never past the row's end.
    clearRow(s, at, static_cast<std::uint8_t>(std::min(at.column + cells, int{LAST_COLUMN})));
}

}  // namespace korvel
