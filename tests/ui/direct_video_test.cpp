#include <string>

#include "ui/ui_fixture.h"

namespace korvel {
namespace {

using DirectVideo = UiTest;

constexpr std::uint8_t BOX = 0x17;

TEST_F(DirectVideo, DrawBoxPutsCornersSidesAndNothingInside) {
    fillPage('.', 0x07);
    p.ui.screen.boxGeometry = {.top = 8, .left = 10, .innerWidth = 46, .height = 10};
    p.ui.screen.boxAttribute = BOX;
    drawBox(p);
    struct Cell {
        unsigned row, column;
        std::uint8_t character;
    };
    const Cell cells[] = {
        {8, 10, 0xDA}, {8, 57, 0xBF}, {17, 10, 0xC0}, {17, 57, 0xD9}, {8, 11, 0xC4},
        {8, 56, 0xC4}, {17, 33, 0xC4}, {9, 10, 0xB3}, {16, 57, 0xB3}, {12, 30, '.'},
        {8, 9, '.'},   {8, 58, '.'},   {7, 10, '.'},  {18, 57, '.'},
    };
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "cell " << c.row << "," << c.column);
        EXPECT_EQ(static_cast<std::uint8_t>(machine.text(c.row, c.column, 1)[0]), c.character);
        EXPECT_EQ(machine.attribute(c.row, c.column), c.character == '.' ? 0x07 : BOX);
    }
}

TEST_F(DirectVideo, FillWindowBlanksTheInteriorOnly) {
    fillPage('.', 0x07);
    p.ui.screen.boxGeometry = {.top = 2, .left = 40, .innerWidth = 3, .height = 4};
    p.ui.screen.fillAttribute = 0x10;
    fillWindow(p);
    EXPECT_EQ(machine.text(2, 40, 5), ".....");
    EXPECT_EQ(machine.text(3, 40, 5), ".   .");
    EXPECT_EQ(machine.text(4, 40, 5), ".   .");
    EXPECT_EQ(machine.text(5, 40, 5), ".....");
    EXPECT_EQ(machine.attribute(4, 43), 0x10);
}

TEST_F(DirectVideo, BoxesTooSmallOrOffTheScreenDrawNothing) {
    const BoxGeometry boxes[] = {
        {.top = 5, .left = 5, .innerWidth = 0, .height = 5},
        {.top = 5, .left = 5, .innerWidth = 10, .height = 2},
        {.top = 5, .left = 5, .innerWidth = 10, .height = 0},
        {.top = 5, .left = 70, .innerWidth = 9, .height = 5},   // right side at column 80
        {.top = 21, .left = 5, .innerWidth = 10, .height = 5},  // bottom on row 25
        {.top = 0, .left = 0, .innerWidth = 255, .height = 255},
    };
    for (const BoxGeometry& box : boxes) {
        SCOPED_TRACE(testing::Message() << "box " << int{box.top} << "," << int{box.left} << " inner "
                                        << int{box.innerWidth} << " height " << int{box.height});
        fillPage('.', 0x07);
        p.ui.screen.boxGeometry = box;
        drawBox(p);
        fillWindow(p);
        for (unsigned r = 0; r < SCREEN_ROWS; ++r) EXPECT_EQ(row(r), std::string(80, '.')) << "row " << r;
    }
}

TEST_F(DirectVideo, WriteStringDirectContinuesOnTheNextRowAndStopsAtThePageEnd) {
    fillPage('.', 0x07);
    place(3, 3);
    p.ui.screen.directTextAttribute = 0x1E;
    p.ui.screen.cursorRow = 10;
    p.ui.screen.cursorColumn = 77;
    writeStringDirect(p, "ABCDE$FG");
    EXPECT_EQ(machine.text(10, 76, 4), ".ABC");
    EXPECT_EQ(machine.text(11, 0, 3), "DE.");
    EXPECT_EQ(machine.attribute(11, 1), 0x1E);
    EXPECT_EQ(machine.cursor().row, 3);
    EXPECT_EQ(machine.cursor().column, 3);

    // Past the last cell of page 0 nothing more is written (page 1 follows it in memory).
    const std::uint16_t pastThePage = p.pc.video.loadWord(p.ui.screen.videoSegment, PAGE_BYTES);
    p.ui.screen.cursorRow = 24;
    p.ui.screen.cursorColumn = 78;
    writeStringDirect(p, "XYZ$");
    EXPECT_EQ(machine.text(24, 77, 3), ".XY");
    EXPECT_EQ(p.pc.video.loadWord(p.ui.screen.videoSegment, PAGE_BYTES), pastThePage);
}

TEST_F(DirectVideo, VideoOffAndOnSwitchThePictureThroughTheModeSelectPort) {
    videoOff(p);
    EXPECT_FALSE(machine.video().pictureOn());
    videoOn(p);
    EXPECT_TRUE(machine.video().pictureOn());
}

}  // namespace
}  // namespace korvel
