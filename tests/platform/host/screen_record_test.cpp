// The screen record: its exact layout, and reading back what was written.
#include "platform/host/screen_record.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <vector>

namespace korvel::host {
namespace {

// A page with every character byte and every attribute byte somewhere on it.
std::array<std::uint8_t, pc::PAGE_BYTES> sampleScreen() {
    std::array<std::uint8_t, pc::PAGE_BYTES> page{};
    // Both halves of a cell are derived from its index, truncated to a byte. Cell 65 holds 41h,
    // 'A', with attribute 65 * 7 + 3 = 458, which truncates to CAh. As 7 is odd, any 256 cells in
    // a row run through all 256 attribute values.
    for (std::size_t cell = 0; cell < pc::PAGE_BYTES / 2; ++cell) {
        page[2 * cell] = static_cast<std::uint8_t>(cell);
        page[2 * cell + 1] = static_cast<std::uint8_t>(cell * 7 + 3);
    }
    return page;
}

// The newline that ends the last line adds no empty string, so the size of the result can be
// compared with a record's line count.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A record is 52 lines: 25 text rows, 25 attribute rows, the cursor and the end mark. Cursor row
// 25 is one past the last row, 24, and has to be written as it stands, not clamped.
TEST(ScreenRecord, LayoutOfTextAttributesAndParkedCursor) {
    auto page = sampleScreen();
    page[0] = 0xC9;  // the first cell: a box corner in 1Fh
    page[1] = 0x1F;
    const ScreenRecord record = recordScreen(page, CursorPosition{25, 28});
    const auto lines = linesOf(formatScreenRecord(record));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_TRUE(lines[0].starts_with("\u2554\u263A\u263B")) << lines[0];
    EXPECT_EQ(record.text(0, 0, 1), "\u2554");
    EXPECT_EQ(record.text(0, 65, 3), "ABC");  // cells 65 to 67 hold 41h to 43h
    EXPECT_EQ(record.text(0, 78, 5), record.text(0, 78, 2));  // cut at the row's end
    // Two hex digits for each of 80 cells give 160 bytes. The text rows can't be checked by size
    // like this, since their glyphs take one to three bytes in UTF-8.
    for (unsigned row = 25; row < 50; ++row) EXPECT_EQ(lines[row].size(), 160u) << "line " << row;
    EXPECT_TRUE(lines[25].starts_with("1F0A11")) << lines[25];  // upper-case digits, 2 per cell
    EXPECT_EQ(lines[50], "cursor 25 28");
    EXPECT_EQ(lines[51], "--");
    EXPECT_EQ(record.attribute(0, 0), 0x1F);
}

TEST(ScreenRecord, WrittenRecordsReadBackUnchanged) {
    const auto page = sampleScreen();
    const ScreenRecord first = recordScreen(page, CursorPosition{3, 20});
    auto blank = std::array<std::uint8_t, pc::PAGE_BYTES>{};
    const ScreenRecord second = recordScreen(blank, CursorPosition{24, 79});
    // The records are joined with nothing between them, so the parser has to end the first at its
    // end mark and begin the second on the line after it.
    const auto parsed = parseScreenRecords(formatScreenRecord(first) + formatScreenRecord(second));
    ASSERT_TRUE(parsed) << parsed.problem().text();
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0], first);
    EXPECT_EQ((*parsed)[1], second);
    EXPECT_EQ((*parsed)[1].row(5), std::string(80, ' '));  // 00h reads back as a blank
}

TEST(ScreenRecord, MalformedRecordsNameTheLine) {
    const std::string good = formatScreenRecord(recordScreen(sampleScreen(), CursorPosition{1, 2}));
    const auto lines = linesOf(good);
    auto joined = [](std::vector<std::string> parts) {
        std::string text;
        for (const auto& part : parts) text += part + "\n";
        return text;
    };
    auto replaced = [&](std::size_t index, std::string line) {
        auto copy = lines;
        copy[index] = std::move(line);
        return joined(copy);
    };
    // In the UTF-8 case C3h announces a two-byte character, but the 'x' after it is no
    // continuation byte. The short attribute row loses two digits, one whole cell, so its digits
    // still pair up.
    const struct {
        std::string what;
        std::string text;
        std::string line;
    } cases[] = {
        {"short text row", replaced(4, lines[4].substr(0, lines[4].size() - 1)), "line 5:"},
        {"bad UTF-8", replaced(0, std::string("\xC3") + std::string(79, 'x')), "line 1:"},
        {"odd hex digit", replaced(30, "G" + lines[30].substr(1)), "line 31:"},
        {"short attributes", replaced(49, lines[49].substr(2)), "line 50:"},
        {"cursor without column", replaced(50, "cursor 3"), "line 51:"},
        {"cursor with junk", replaced(50, "cursor 3 4x"), "line 51:"},
        {"no end mark", replaced(51, "-"), "line 52:"},
        {"cut short", joined({lines.begin(), lines.begin() + 30}), "line 30:"},
    };
    for (const auto& c : cases) {
        const auto refused = parseScreenRecords(c.text);
        ASSERT_FALSE(refused) << c.what;
        const std::string error = refused.problem().text();
        EXPECT_TRUE(error.starts_with(c.line)) << c.what << ": " << error;
    }
}

}  // namespace
}  // namespace korvel::host
