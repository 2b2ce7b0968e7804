/*
 * Runs the text output operations on a simulated machine and reads back the characters, attributes
 * and cursor they leave. Tests that look at cells first fill page 0 with a known character, so a
 * missed or stray write shows in the comparison. The fixture's place sets both the position in the
 * screen state and the machine's cursor; the two are checked separately because some operations
 * move only one. The formatNumber test works on plain memory instead.
 */
#include <string>
#include <string_view>

#include "ui/decimal.h"
#include "ui/ui_fixture.h"

namespace korvel {
namespace {

using ScreenOutput = UiTest;

TEST_F(ScreenOutput, PrintStringStopsAtItsTerminatorsAndWrapsAtColumn79) {
    struct Case {
        std::string_view text;
        std::uint8_t row, column;
        std::string firstRow;   // what the start row holds from the start column
        std::string nextRow;    // what the next row holds from column 0
        CursorPosition cursor;  // after the text
    };
    using namespace std::string_view_literals;
    // A dot in an expected string is filler, proving that nothing was written there. From column
    // 75, ABCDEFGH puts five letters in columns 75 to 79 and FGH on the next row, so the cursor
    // ends at 4,3. The X case shows that the cursor wraps as soon as column 79 is written, without
    // waiting for another character. The sv suffix keeps the characters after the zero byte, which
    // a plain literal would lose.
    const Case cases[] = {
        {"$ABC", 3, 10, "...", "...", {3, 10}},
        {"AB\rCD$", 3, 10, "AB..", "...", {3, 12}},
        {"AB\0CD$"sv, 3, 10, "AB..", "...", {3, 12}},
        {"ABC", 3, 10, "ABC.", "...", {3, 13}},  // the end of the text ends it too
        {"\x01\x18\x19\x7F$", 3, 10, "\x01\x18\x19\x7F.", "...", {3, 14}},
        {"ABCDEFGH$", 3, 75, "ABCDE", "FGH.", {4, 3}},
        {"X$", 3, 79, "X", "...", {4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" at " << int{c.row} << ","
                                        << int{c.column});
        fillPage('.', 0x07);
        place(c.row, c.column);
        printString(p, c.text, 0x4E);
        EXPECT_EQ(machine.text(c.row, c.column, c.firstRow.size()), c.firstRow);
        EXPECT_EQ(machine.text(c.row + 1u, 0, c.nextRow.size()), c.nextRow);
        EXPECT_EQ(machine.cursor().row, c.cursor.row);
        EXPECT_EQ(machine.cursor().column, c.cursor.column);
        // "$ABC" prints nothing, so its start cell keeps the filler's attribute.
        if (c.firstRow.front() != '.') {
            EXPECT_EQ(machine.attribute(c.row, c.column), 0x4E);
        }
        // The last cell compared is either filler, still 0x07, or the last one printed on that
        // row.
        EXPECT_EQ(machine.attribute(c.row, static_cast<unsigned>(c.column) + c.firstRow.size() - 1),
                  c.firstRow.back() == '.' ? 0x07 : 0x4E);
        // The requested position is left alone.
        EXPECT_EQ(p.ui.screen.cursorRow, c.row);
        EXPECT_EQ(p.ui.screen.cursorColumn, c.column);
    }
}

TEST_F(ScreenOutput, PrintStringPastColumn79OnRow24ScrollsTheScreenUp) {
    fillPage('.', 0x07);
    place(0, 0);
    printString(p, "TOP$", 0x07);
    place(1, 0);
    printString(p, "SECOND$", 0x07);
    place(24, 77);
    // W, X and Y take columns 77 to 79 and Z no longer fits, so the page moves up: SECOND goes
    // from row 1 to row 0, TOP is lost and WXY ends on row 23.
    printString(p, "WXYZ$", 0x4E);
    EXPECT_EQ(machine.text(0, 0, 7), "SECOND.");
    EXPECT_EQ(machine.text(23, 76, 4), ".WXY");
    // The blank after Z shows that the new bottom row is cleared and does not keep the filler.
    EXPECT_EQ(machine.text(24, 0, 2), "Z ");
    EXPECT_EQ(machine.attribute(24, 0), 0x4E);
    EXPECT_EQ(machine.cursor().row, 24);
    EXPECT_EQ(machine.cursor().column, 1);
}

TEST_F(ScreenOutput, PrintNumberWritesDecimalWithoutLeadingZerosInNormalText) {
    struct Case {
        std::uint16_t value;
        std::string shown;
    };
    const Case cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {300, "300"}, {65535, "65535"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        fillPage('.', 0x07);
        place(5, 20);
        printNumber(p, c.value);
        // Six cells are one more than the longest value needs, so 300 must read back as "300..."
        // without padding.
        EXPECT_EQ(machine.text(5, 20, 6), c.shown + std::string(6 - c.shown.size(), '.'));
        EXPECT_EQ(machine.attribute(5, 20), TEST_COLOURS.normalText);
        EXPECT_EQ(machine.cursor().column, 20 + c.shown.size());
    }
}

TEST(FormatNumber, WritesDigitsAndClosesTheFieldWithinTheDestination) {
    struct Case {
        std::uint16_t value;
        std::size_t destinationSize;
        std::uint8_t width;
        std::string field;  // the destination afterwards; it starts as blanks
        std::size_t end;
    };
    // The CR LF takes the last two places of the width and goes in after the digits: 12345 at
    // width 4 first fills offsets 0 to 4, then the pair replaces the 3 and the 4. The returned end
    // counts digits only.
    const Case cases[] = {
        {5, 4, 4, "5 \r\n", 1},
        {5, 4, 0, "5   ", 1},
        {0, 3, 0, "0  ", 1},
        {65535, 7, 7, "65535\r\n", 5},
        {12345, 7, 4, "12\r\n5  ", 5},    // a field too narrow keeps its CR LF
        {12345, 3, 0, "123", 3},          // digits stop at the destination's end
        {5, 3, 9, "5  ", 1},              // a width past the destination writes no CR LF
        {5, 3, 1, "5  ", 1},              // a width of 1 has no room for both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " size " << c.destinationSize
                                        << " width " << int{c.width});
        // One guard character on each side of the destination reveals a write just outside it.
        std::string memory(c.destinationSize + 2, ' ');
        memory.front() = '<';
        memory.back() = '>';
        std::span<std::uint8_t> destination(reinterpret_cast<std::uint8_t*>(memory.data()) + 1,
                                            c.destinationSize);
        EXPECT_EQ(formatNumber(c.value, destination, c.width), c.end);
        EXPECT_EQ(memory, "<" + c.field + ">");
    }
}

TEST_F(ScreenOutput, ClearingBlanksExactlyItsCellsAndLeavesTheCursor) {
    enum class Clear { TO_LINE_END, CELLS };
    struct Case {
        Clear clear;
        std::uint8_t column;
        std::uint8_t cells;
        unsigned firstCleared, lastCleared;
    };
    // CELLS clears one cell more than its count: 19 from column 46 clears 46 to 65. TO_LINE_END
    // stops at column 75 and leaves 76 to 79 alone.
    const Case cases[] = {
        {Clear::TO_LINE_END, 20, 0, 20, 75},
        {Clear::TO_LINE_END, 0, 0, 0, 75},
        {Clear::TO_LINE_END, 75, 0, 75, 75},
        {Clear::CELLS, 30, 0, 30, 30},
        {Clear::CELLS, 30, 1, 30, 31},
        {Clear::CELLS, 46, 19, 46, 65},
        {Clear::CELLS, 77, 5, 77, 79},  // never past the row's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.clear == Clear::CELLS ? "clearCells " : "clearToLineEnd ")
                                        << int{c.cells} << " from column " << int{c.column});
        fillPage('#', 0x07);
        place(12, c.column);
        if (c.clear == Clear::CELLS) clearCells(p, c.cells);
        else clearToLineEnd(p);
        std::string expected(80, '#');
        expected.replace(c.firstCleared, c.lastCleared - c.firstCleared + 1,
                         c.lastCleared - c.firstCleared + 1, ' ');
        EXPECT_EQ(row(12), expected);
        EXPECT_EQ(row(11), std::string(80, '#'));
        EXPECT_EQ(row(13), std::string(80, '#'));
        EXPECT_EQ(machine.attribute(12, c.firstCleared), TEST_COLOURS.blank);
        EXPECT_EQ(machine.cursor().row, 12);
        EXPECT_EQ(machine.cursor().column, c.column);
    }
}

TEST_F(ScreenOutput, ClearScreenBlanksEveryCellInTheBlankAttribute) {
    fillPage('#', 0x07);
    place(7, 9);
    clearScreen(p);
    for (unsigned r = 0; r < SCREEN_ROWS; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << "row " << r;
    EXPECT_EQ(machine.attribute(0, 0), TEST_COLOURS.blank);
    EXPECT_EQ(machine.attribute(24, 79), TEST_COLOURS.blank);
    EXPECT_EQ(machine.cursor().row, 7);
    EXPECT_EQ(machine.cursor().column, 9);
}

TEST_F(ScreenOutput, CursorOperationsPlaceTheCursorWhereTheyPromise) {
    place(6, 30);
    setCursorToMenuColumn(p);
    EXPECT_EQ(machine.cursor().row, 6);
    EXPECT_EQ(machine.cursor().column, MENU_COLUMN);
    // Only the machine's cursor went to the menu column; the next step needs the 30 kept here,
    // since indenting adds 5 to it.
    EXPECT_EQ(p.ui.screen.cursorColumn, 30);

    setCursorIndented(p);
    EXPECT_EQ(p.ui.screen.cursorColumn, 35);
    EXPECT_EQ(machine.cursor().column, 35);

    place(6, 78);
    advanceCursor(p);
    EXPECT_EQ(machine.cursor().column, 79);
    advanceCursor(p);
    EXPECT_EQ(machine.cursor().row, 7);
    EXPECT_EQ(machine.cursor().column, 0);
}

}  // namespace
}  // namespace korvel
