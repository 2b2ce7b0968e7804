/*
 * Queues scripted keys on a test machine and checks three layers of typed input: enterLine edits
 * text in a LineBuffer, enterNumber reads a number whose first digit the caller already has, and
 * parseDecimal turns text into a value and the index where it stopped. The table-driven entry
 * tests first fill the page with dots, so untouched cells stand out, and preset the result flags
 * to the opposite of what they expect. Keys are queued before the call because the entry consumes
 * them as it runs.
 */
#include <string>
#include <string_view>

#include "platform/pc/program_exit.h"
#include "ui/decimal.h"
#include "ui/keyboard_entry.h"
#include "ui/ui_fixture.h"

namespace korvel {
namespace {

using KeyboardEntry = UiTest;

// Takes exactly n positions, zeros included, so unfilled positions can be compared too.
std::string characters(const LineBuffer& buffer, std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>(buffer.character(i));
    return text;
}

TEST_F(KeyboardEntry, EnterLineEditsInOverwriteModeAndCountsTheFurthestPosition) {
    using namespace std::string_literals;
    struct Case {
        std::string_view script;
        std::uint8_t maximum;
        std::string stored;  // the first `stored.size()` character positions
        std::uint8_t count;
        bool empty, escaped;
        std::string shown;  // the row from the field's start
    };
    // BS and LEFT move back without erasing: after "ABC" BS BS the X lands on B, and the count
    // stays 3. RIGHT raises the count only once something is typed there, so RIGHT RIGHT "Q"
    // counts 3, while "AB" followed by moves alone counts 2. At a maximum of 1 a second character
    // is dropped.
    const Case cases[] = {
        {R"("ABC" BS BS "X" RET)", 8, "AXC\0"s, 3, false, false, "AXC."},
        {R"("ABC" LEFT LEFT LEFT LEFT "Z" RET)", 8, "ZBC"s, 3, false, false, "ZBC."},
        {"RET", 8, "\0\0"s, 0, true, false, "..."},
        {R"("AB" ESC)", 8, "AB\0"s, 0xEE, false, true, "AB."},
        {R"("AB" RET)", 1, "A"s, 1, false, false, "A."},
        {R"("A" BS "B" RET)", 1, "B"s, 1, false, false, "B."},
        {R"(RIGHT RIGHT "Q" RET)", 8, "\0\0Q\0"s, 3, false, false, "..Q."},
        {R"("AB" RIGHT RIGHT LEFT BS LEFT RET)", 8, "AB\0"s, 2, false, false, "AB."},
        {R"("ab1" RET)", 8, "ab1"s, 3, false, false, "ab1."},  // stored as typed
        // Other extended keys are ignored rather than taken as characters.
        {R"("A" UP F1 HOME DEL "B" RET)", 8, "AB\0"s, 2, false, false, "AB."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.script << " maximum " << int{c.maximum});
        fillPage('.', 0x07);
        LineBuffer buffer;
        // The filler shows what enterLine writes: unused positions inside the field must become
        // zero, and after ESC the count must still be 0xEE.
        buffer.bytes.fill(0xEE);
        buffer.setMaximum(c.maximum);
        p.ui.lineEmpty = !c.empty;
        p.ui.lineEscaped = !c.escaped;
        machine.type(c.script);
        place(10, 40);
        enterLine(p, buffer);
        EXPECT_EQ(characters(buffer, c.stored.size()), c.stored);
        EXPECT_EQ(buffer.count(), c.count);
        EXPECT_EQ(p.ui.lineEmpty, c.empty);
        EXPECT_EQ(p.ui.lineEscaped, c.escaped);
        EXPECT_EQ(machine.text(10, 40, c.shown.size()), c.shown);
        // Positions past the maximum are never written.
        EXPECT_EQ(buffer.character(c.maximum), 0xEE);
        EXPECT_TRUE(machine.keys().exhausted());
    }
}

TEST_F(KeyboardEntry, EnterLineEchoesInNormalTextAndRightStopsAtColumn79) {
    LineBuffer buffer;
    buffer.setMaximum(8);
    // A and B fill columns 76 and 77, leaving the cursor on 78; the first RIGHT reaches 79 and the
    // other three change nothing.
    machine.type(R"("AB" RIGHT RIGHT RIGHT RIGHT RET)");
    place(10, 76);
    enterLine(p, buffer);
    EXPECT_EQ(machine.attribute(10, 76), TEST_COLOURS.normalText);
    EXPECT_EQ(buffer.count(), 2);
    EXPECT_EQ(p.ui.screen.cursorColumn, 79);
    EXPECT_EQ(machine.cursor().column, 79);
}

TEST_F(KeyboardEntry, EnterNumberReadsAtMostFiveDigitsUpTo65535AndUsesUpTheEndingKey) {
    struct Case {
        char first;
        std::string_view rest;  // the keys after the first digit that the entry reads
        std::uint16_t value;    // checked only when valid
        bool valid;
        std::string shown;      // from the first digit's column
    };
    // 65536 and 99999 end on their fifth digit and 000001 on its sixth, without an ending key.
    // Otherwise a key that is no digit ends a valid number and is echoed, ESC and RET included,
    // whereas an extended key leaves no trace.
    const Case cases[] = {
        {'6', R"("5535" RET)", 65535, true, "65535\x0D"},
        {'6', R"("5536")", 0, false, "65536"},
        {'9', R"("9999")", 0, false, "99999"},
        {'0', R"("00001")", 0, false, "000001"},
        {'0', R"("0012" RET)", 12, true, "00012\x0D"},
        {'7', "RET", 7, true, "7\x0D"},
        {'4', R"("2" DOWN)", 42, true, "42."},    // an extended key ends it unwritten
        {'3', R"("1X")", 31, true, "31X"},
        {'8', "ESC", 8, true, "8\x1B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "digits " << c.first << " then " << c.rest);
        fillPage('.', 0x07);
        machine.type(c.rest);
        // If the entry read one key too many, this N would be gone when the test asks for it at
        // the end.
        machine.type(R"("N")");  // must still be waiting afterwards
        place(22, 20);
        p.ui.numberValid = !c.valid;
        const std::uint16_t value = enterNumber(p, static_cast<std::uint8_t>(c.first));
        EXPECT_EQ(p.ui.numberValid, c.valid);
        if (c.valid) {
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(machine.text(22, 20, c.shown.size()), c.shown);
        EXPECT_EQ(p.platform.keyboard.readCharacter(), 'N');
    }
}

TEST_F(KeyboardEntry, ParseDecimalStopsAtCarriageReturnNonDigitOrLength) {
    struct Case {
        std::string_view text;
        std::size_t length;
        std::uint16_t value;  // checked where meaningful
        bool valid;
        std::size_t stop;
        bool valueMeaningful = true;
    };
    // In "65536" the value is 6553 after four digits; 6553 * 10 + 6 exceeds 65535, so parsing
    // stops at index 4. A blank after "12" makes it invalid but leaves 12 as the value.
    const Case cases[] = {
        {"12\r", 7, 12, true, 2},
        {"12 ", 7, 12, false, 2},
        {"1234\r", 2, 12, true, 2},
        {"65535\r", 7, 65535, true, 5},
        {"65536\r", 7, 0, false, 4, false},
        {"99999\r", 7, 0, false, 4, false},
        {"7", 0, 7, true, 1},          // at least one character is examined
        {"x5\r", 7, 0, false, 0},
        {"300", 99, 300, true, 3},     // the text's end ends it too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" length " << c.length);
        const DecimalParse parsed = parseDecimal(c.text, c.length);
        EXPECT_EQ(parsed.valid, c.valid);
        if (c.valueMeaningful) {
            EXPECT_EQ(parsed.value, c.value);
        }
        EXPECT_EQ(parsed.stop, c.stop);
    }
}

TEST_F(KeyboardEntry, AnEmptyTextIsNoNumberAndAWorkBufferIsReadUpToItsLength) {
    EXPECT_FALSE(parseDecimal(std::string_view("\r"), 7).valid);
    EXPECT_FALSE(parseDecimal(std::string_view(""), 7).valid);

    DecimalWorkBuffer work;
    work.text[0] = '\r';
    work.length = 0;
    EXPECT_FALSE(parseDecimal(work).valid);

    const std::string_view digits = "4179\r";
    std::copy(digits.begin(), digits.end(), work.text.begin());
    // The length cuts "4179" to its first three digits, so 417 is read and the carriage return is
    // never reached.
    work.length = 3;
    const DecimalParse parsed = parseDecimal(work);
    EXPECT_EQ(parsed.value, 417);
    EXPECT_TRUE(parsed.valid);
}

}  // namespace
}  // namespace korvel
