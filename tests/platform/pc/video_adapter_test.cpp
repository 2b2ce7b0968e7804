/*
 * Drives the emulated text adapter by the routes a program has to the screen: words stored in
 * video memory, port reads and writes, BIOS-style calls for cursor, characters and scrolling, and
 * console output. They all act on one set of cells and one cursor, so most tests change the screen
 * by one route and look at page 0 or the cursor afterwards. A display sink is told when what page
 * 0 shows has changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/video_adapter.h"

namespace korvel::pc {
namespace {

// A cell is two bytes, the character and then its attribute, in rows of 80. Row 3, column 5 is
// cell 245, so its character is byte 490 and its attribute byte 491.
std::uint8_t charAt(const VideoAdapter& video, unsigned row, unsigned column) {
    return video.page0()[(row * 80 + column) * 2];
}
std::uint8_t attributeAt(const VideoAdapter& video, unsigned row, unsigned column) {
    return video.page0()[(row * 80 + column) * 2 + 1];
}

// Each row r of the page holds the letter 'A' + r in attribute 10h + r.
void fillRows(VideoAdapter& video) {
    // The cursor is set for each row because writeCharacter does not move it; the count of 80 then
    // fills exactly that row. The distinct letters let a test tell which row a line came from
    // after a scroll.
    for (std::uint8_t row = 0; row < 25; ++row) {
        video.setCursor(0, CursorPosition{row, 0});
        video.writeCharacter(0, static_cast<std::uint8_t>('A' + row), static_cast<std::uint8_t>(0x10 + row), 80);
    }
}

struct CountingSink : DisplaySink {
    int changes = 0;
    void pageChanged() override { ++changes; }
};

TEST(VideoAdapter, EachKindHasItsSegmentPortsAndMode) {
    struct Case { AdapterKind kind; std::uint16_t segment, otherSegment, status, modeSelect; std::uint8_t mode; };
    const Case cases[] = {{AdapterKind::MONOCHROME, 0xB000, 0xB800, 0x3BA, 0x3B8, 7},
                          {AdapterKind::COLOUR, 0xB800, 0xB000, 0x3DA, 0x3D8, 3}};
    for (const Case& c : cases) {
        VideoAdapter video(c.kind);
        EXPECT_EQ(video.getMode().mode, c.mode) << "mode " << int{c.mode};
        EXPECT_EQ(video.getMode().columns, 80);
        // The low byte, 41h, is the character and the high byte, 4Eh, the attribute, since the
        // word is stored low byte first.
        video.storeWord(c.segment, 2 * (3 * 80 + 5), 0x4E41);  // 'A' in 4Eh at row 3, column 5
        EXPECT_EQ(charAt(video, 3, 5), 'A') << "mode " << int{c.mode};
        EXPECT_EQ(attributeAt(video, 3, 5), 0x4E) << "mode " << int{c.mode};
        EXPECT_EQ(video.loadWord(c.segment, 2 * (3 * 80 + 5)), 0x4E41);
        video.storeWord(c.otherSegment, 0, 0x0758);
        EXPECT_EQ(charAt(video, 0, 0), ' ') << "the other adapter's memory is not there";
        // Memory that no adapter answers for reads as all ones, and the store above it was
        // dropped.
        EXPECT_EQ(video.loadWord(c.otherSegment, 0), 0xFFFF);
        EXPECT_EQ(video.loadWord(c.segment, 0xFFFF), 0xFFFF) << "beyond the adapter's memory";

        // Reading the status port has an effect: bit 0 flips with each read. Three reads must
        // therefore give a value, its opposite and the first again, and an extra read in between
        // would upset the checks.
        const std::uint8_t first = video.inPort(c.status) & 0x01;
        EXPECT_NE(video.inPort(c.status) & 0x01, first) << "status bit 0 alternates";
        EXPECT_EQ(video.inPort(c.status) & 0x01, first);

        EXPECT_TRUE(video.pictureOn());
        // 0x21 is 0x29 without bit 3 (0x08), the bit that enables the picture.
        video.outPort(c.modeSelect, 0x21);
        EXPECT_FALSE(video.pictureOn()) << "bit 3 clear turns the picture off";
        // Sends 0x29, which would turn the picture back on if this adapter listened to the other
        // one's port.
        video.outPort(c.status == 0x3BA ? 0x3D8 : 0x3B8, 0x29);
        EXPECT_FALSE(video.pictureOn()) << "the other adapter's port does nothing";
        video.outPort(c.modeSelect, 0x29);
        EXPECT_TRUE(video.pictureOn());
    }
}

// Programs wait for retrace by polling bit 0 of the status port, first until it clears and then
// until it sets. As the bit alternates, neither loop can go round more than once. The limit of 10
// keeps the test from hanging if the bit should stick.
TEST(VideoAdapter, RetraceWaitsEndAtOnce) {
    VideoAdapter video(AdapterKind::COLOUR);
    int reads = 0;
    while ((video.inPort(0x3DA) & 0x01) != 0 && reads < 10) ++reads;  // wait while in retrace
    while ((video.inPort(0x3DA) & 0x01) == 0 && reads < 10) ++reads;  // wait for the next one
    EXPECT_LE(reads, 2);
}

TEST(VideoAdapter, ScrollUpMovesTheWindowAndBlanksInTheAttribute) {
    struct Case { std::uint8_t lines; std::string rowsInWindow; };  // the letters of rows 5 to 8
    const Case cases[] = {{0, "    "}, {1, "GHI "}, {3, "I   "}, {4, "    "}, {9, "    "}};
    for (const Case& c : cases) {
        VideoAdapter video(AdapterKind::COLOUR);
        fillRows(video);
        // Both corners belong to the window: rows 5 to 8 and columns 10 to 20. The checks at
        // columns 9 and 21 and at rows 4 and 9 are on the cells just outside.
        video.scrollUp(c.lines, 0x1F, CursorPosition{5, 10}, CursorPosition{8, 20});
        std::string letters;
        for (unsigned row = 5; row <= 8; ++row) letters += static_cast<char>(charAt(video, row, 10));
        EXPECT_EQ(letters, c.rowsInWindow) << "lines " << int{c.lines};
        EXPECT_EQ(charAt(video, 8, 20), static_cast<std::uint8_t>(c.rowsInWindow[3])) << "lines " << int{c.lines};
        EXPECT_EQ(attributeAt(video, 8, 15), 0x1F) << "lines " << int{c.lines};
        EXPECT_EQ(charAt(video, 8, 9), 'I') << "left of the window, lines " << int{c.lines};
        EXPECT_EQ(charAt(video, 8, 21), 'I') << "right of the window, lines " << int{c.lines};
        EXPECT_EQ(charAt(video, 4, 15), 'E') << "above the window, lines " << int{c.lines};
        EXPECT_EQ(charAt(video, 9, 15), 'J') << "below the window, lines " << int{c.lines};
    }
}

TEST(VideoAdapter, WriteCharacterLeavesTheCursorWhereItWas) {
    struct Case { CursorPosition at; std::uint16_t count; unsigned lastRow, lastColumn; };
    // From row 3, column 78, four characters fill two cells there and run on into columns 0 and 1
    // of row 4. From row 24, column 78, ten are asked for but writing stops at the last cell of
    // the page, without a scroll.
    const Case cases[] = {{{3, 10}, 1, 3, 10}, {{3, 78}, 4, 4, 1}, {{24, 78}, 10, 24, 79}};
    for (const Case& c : cases) {
        VideoAdapter video(AdapterKind::COLOUR);
        video.setCursor(0, c.at);
        video.writeCharacter(0, 'x', 0x70, c.count);
        EXPECT_EQ(video.cursor().row, c.at.row) << "count " << c.count;
        EXPECT_EQ(video.cursor().column, c.at.column) << "count " << c.count;
        EXPECT_EQ(charAt(video, c.lastRow, c.lastColumn), 'x') << "count " << c.count;
        EXPECT_EQ(attributeAt(video, c.lastRow, c.lastColumn), 0x70) << "count " << c.count;
        // The cell after the last one written must still be blank. The page has 80 * 25 = 2000
        // cells, so there is no such cell when the run ends at the corner.
        const unsigned after = c.lastRow * 80 + c.lastColumn + 1;
        if (after < 2000) {
            EXPECT_EQ(charAt(video, after / 80, after % 80), ' ') << "count " << c.count;
        }
    }
}

TEST(VideoAdapter, ConsoleCarriageReturnAndLineFeed) {
    struct Case { CursorPosition from; std::string output; unsigned row, column; bool scrolled; };
    // A backspace moves the cursor without erasing: from column 5, "ab" leads to 7 and the
    // backspace to 6. A line feed alone keeps the column, which is why the parked cursor comes
    // back at column 28.
    const Case cases[] = {
        {{10, 40}, "\r\n", 11, 0, false},
        {{24, 40}, "\r\n", 24, 0, true},
        {{24, 79}, "z", 24, 0, true},   // a character in the last cell wraps and scrolls
        {{10, 79}, "z", 11, 0, false},
        {{10, 5}, "ab\b", 10, 6, false},
        {{25, 28}, "\n", 24, 28, true},  // from a parked cursor, a line feed comes back to the last row
    };
    for (const Case& c : cases) {
        VideoAdapter video(AdapterKind::MONOCHROME);
        fillRows(video);
        video.setCursor(0, c.from);
        for (const char ch : c.output) video.consoleOutput(static_cast<std::uint8_t>(ch));
        EXPECT_EQ(video.cursor().row, c.row) << "output from row " << int{c.from.row};
        EXPECT_EQ(video.cursor().column, c.column) << "output from row " << int{c.from.row};
        // Row 0 starts as A, so a B in its place means that the page moved up by one line.
        EXPECT_EQ(charAt(video, 0, 0), c.scrolled ? 'B' : 'A') << "output from row " << int{c.from.row};
        if (c.scrolled) {
            EXPECT_EQ(charAt(video, 24, 0), ' ');
            EXPECT_EQ(attributeAt(video, 24, 0), 0x10 + 24) << "the new row takes the cursor's attribute";
        }
    }
}

// Console output carries no attribute of its own, unlike writeCharacter: the cell in row 2 keeps
// the 0x12 that fillRows gave it.
TEST(VideoAdapter, ConsoleCharactersKeepTheCellAttribute) {
    VideoAdapter video(AdapterKind::COLOUR);
    fillRows(video);
    video.setCursor(0, CursorPosition{2, 7});
    video.consoleOutput('#');
    EXPECT_EQ(charAt(video, 2, 7), '#');
    EXPECT_EQ(attributeAt(video, 2, 7), 0x12);
    EXPECT_EQ(video.cursor().column, 8);
}

TEST(VideoAdapter, CursorMayBeParkedBelowTheScreen) {
    VideoAdapter video(AdapterKind::COLOUR);
    // Row 25 is one past the last row, 24. The position is kept as given and not clamped, so a
    // program can hide the cursor there.
    video.setCursor(0, CursorPosition{25, 28});
    EXPECT_EQ(video.getCursor(0).row, 25);
    EXPECT_EQ(video.cursor().column, 28);
    video.writeCharacter(0, 'x', 0x07, 1);  // off the page: nothing is written
    for (const std::uint8_t byte : video.page0()) EXPECT_NE(byte, 'x');
}

// A store to a visible cell, a cursor move and a mode select write each count as one change.
TEST(VideoAdapter, DisplaySinkHearsOfPageZeroChanges) {
    VideoAdapter video(AdapterKind::COLOUR);
    CountingSink sink;
    video.setDisplaySink(&sink);
    video.storeWord(0xB800, 0, 0x0741);
    EXPECT_EQ(sink.changes, 1);
    video.setCursor(0, CursorPosition{1, 1});
    EXPECT_EQ(sink.changes, 2);
    video.outPort(0x3D8, 0x21);
    EXPECT_EQ(sink.changes, 3);
    // Colour pages lie 4096 bytes apart, although the cells of one take 4000, so this is the first
    // cell of page 1.
    video.storeWord(0xB800, 4096, 0x0741);  // page 1 is not shown
    video.setCursor(1, CursorPosition{1, 1});
    EXPECT_EQ(sink.changes, 3);
}

TEST(VideoAdapter, SelectPageIsReportedByGetMode) {
    VideoAdapter colour(AdapterKind::COLOUR);
    colour.selectPage(2);
    EXPECT_EQ(colour.getMode().page, 2);
    colour.selectPage(0);
    EXPECT_EQ(colour.getMode().page, 0);
    VideoAdapter mono(AdapterKind::MONOCHROME);
    // Asking for a page that the adapter lacks leaves it on page 0.
    mono.selectPage(1);
    EXPECT_EQ(mono.getMode().page, 0) << "the monochrome adapter has one page";
}

}  // namespace
}  // namespace korvel::pc
