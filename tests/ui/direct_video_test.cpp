/*
 * Draws boxes, fills, strings and single cells straight into the text page and reads the machine's
 * cells back. Each drawing call takes its position or colour from the program's screen state, so a
 * test sets those fields first. Pages are filled with dots beforehand, which makes a stray write
 * visible. The timing and port tests run a second program on the same machine through a video
 * wrapper that scripts the status port and passes the other calls on. Counts and port writes are
 * therefore read from the wrapper, but the resulting picture from the machine.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui_fixture.h"

namespace korvel {
namespace {

using DirectVideo = UiTest;

constexpr std::uint8_t BOX = 0x17;

TEST_F(DirectVideo, DrawBoxPutsCornersSidesAndNothingInside) {
    fillPage('.', 0x07);
    // The inner width leaves out the two sides, while the height counts the top and bottom rows.
    // The right side is at column 10 + 46 + 1 = 57 and the bottom at row 8 + 10 - 1 = 17.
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
        // A dot marks a cell the box must not touch, so it keeps the attribute of the fill.
        EXPECT_EQ(machine.attribute(c.row, c.column), c.character == '.' ? 0x07 : BOX);
    }
}

TEST_F(DirectVideo, FillWindowBlanksTheInteriorOnly) {
    fillPage('.', 0x07);
    // The interior is columns 41 to 43 on rows 3 and 4; the frame's own cells must stay as they
    // were. Column 43, checked last, is the interior's right edge.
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
    // A height of 2 leaves no row between top and bottom. The sides count as well: 70 + 9 + 1 is
    // column 80, one past the last. In the final box the right side would be at 0 + 255 + 1 = 256,
    // which a byte would wrap to 0 and so seem to fit.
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
        // Filled anew for each box, so one that does draw cannot spoil the check of the next.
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
    // This is the program's own position, apart from the machine's cursor, which was placed at 3,3
    // and must still be there afterwards.
    p.ui.screen.cursorRow = 10;
    p.ui.screen.cursorColumn = 77;
    // A, B and C take columns 77 to 79, D and E begin row 11, and the dollar sign ends the string,
    // so neither it nor FG is shown.
    writeStringDirect(p, "ABCDE$FG");
    EXPECT_EQ(machine.text(10, 76, 4), ".ABC");
    EXPECT_EQ(machine.text(11, 0, 3), "DE.");
    EXPECT_EQ(machine.attribute(11, 1), 0x1E);
    EXPECT_EQ(machine.cursor().row, 3);
    EXPECT_EQ(machine.cursor().column, 3);

    // Past the last cell of page 0 nothing more is written (page 1 follows it in memory).
    const std::uint16_t pastThePage = p.platform.video.loadWord(p.ui.screen.videoSegment, PAGE_BYTES);
    p.ui.screen.cursorRow = 24;
    p.ui.screen.cursorColumn = 78;
    // X and Y fill columns 78 and 79 of the last row; Z would be the first word of page 1, which
    // is compared with its earlier value.
    writeStringDirect(p, "XYZ$");
    EXPECT_EQ(machine.text(24, 77, 3), ".XY");
    EXPECT_EQ(p.platform.video.loadWord(p.ui.screen.videoSegment, PAGE_BYTES), pastThePage);
}

// The machine's video, except that the status port reads a script of retrace bits (the last one
// for ever once it runs out), the reads made before each store are counted and port writes kept.
class ScriptedRetraceVideo : public VideoService {
public:
    // The script must hold at least one value, as reading takes its last entry when it runs out.
    // The wrapped video is kept by reference and has to outlive this object.
    ScriptedRetraceVideo(VideoService& video, std::uint16_t statusPort, std::vector<std::uint8_t> script)
        : video_(video), statusPort_(statusPort), script_(std::move(script)) {}

    void setCursor(std::uint8_t page, CursorPosition at) override { video_.setCursor(page, at); }
    CursorPosition getCursor(std::uint8_t page) override { return video_.getCursor(page); }
    void selectPage(std::uint8_t page) override { video_.selectPage(page); }
    void scrollUp(std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                  CursorPosition bottomRight) override {
        video_.scrollUp(lines, attribute, topLeft, bottomRight);
    }
    void writeCharacter(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                        std::uint16_t count) override {
        video_.writeCharacter(page, character, attribute, count);
    }
    VideoMode getMode() override { return video_.getMode(); }
    std::uint8_t inPort(std::uint16_t port) override {
        if (port != statusPort_) return video_.inPort(port);
        // Counted before the lookup, so read n returns entry n - 1. With three entries, the fifth
        // read gives min(5, 3) - 1 = 2, the last one.
        ++reads;
        return script_[std::min(reads, script_.size()) - 1];
    }
    void outPort(std::uint16_t port, std::uint8_t value) override {
        // Kept and also passed on, so the machine's picture really goes off and on.
        portWrites.push_back({port, value});
        video_.outPort(port, value);
    }
    void storeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) override {
        // Records the running total of status reads, not the number since the previous store.
        readsBeforeStore.push_back(reads);
        video_.storeWord(segment, offset, value);
    }
    std::uint16_t loadWord(std::uint16_t segment, std::uint16_t offset) override {
        return video_.loadWord(segment, offset);
    }

    // Has the type of script_.size(), because std::min needs both arguments alike.
    std::size_t reads = 0;
    std::vector<std::size_t> readsBeforeStore;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> portWrites;

private:
    VideoService& video_;
    std::uint16_t statusPort_;
    std::vector<std::uint8_t> script_;
};

// A program on the machine of the test whose video is a ScriptedRetraceVideo.
struct ScriptedRetraceRig {
    ScriptedRetraceRig(TestMachine& machine, const ScreenState& screen, std::vector<std::uint8_t> script)
        : video(machine.platform().video, screen.statusPort, std::move(script)),
          platform{machine.platform().disk, machine.platform().memory, machine.platform().cmos, video,
                   machine.platform().keyboard, machine.platform().dos, machine.platform().programSegment},
          program(platform) {
        // The copied state gives this program the same video segment and ports as the test's own,
        // so its status reads hit the scripted port.
        program.ui.screen = screen;
    }
    // The order of these members matters: they are built as declared, the platform from the video
    // and the program from the platform.
    ScriptedRetraceVideo video;
    Platform platform;
    Program program;
};

TEST_F(DirectVideo, ACellIsStoredAtTheStartOfARetraceAndAStuckStatusPortDoesNotHang) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> statusReads;
        std::size_t readsBeforeStore;
    };
    // One wait runs until bit 0 is clear, the next until it is set. For 0, 0, 1 the first read
    // ends the first wait and the third ends the second. A port stuck at 1 uses up 100,000 reads
    // in the first wait and one in the second; stuck at 0, it is one and then 100,000.
    const Case cases[] = {
        {"display time, then retrace", {0x00, 0x00, 0x01}, 3},
        {"a retrace under way is waited out", {0x01, 0x01, 0x00, 0x01}, 4},
        {"only bit 0 tells retrace", {0xFE, 0x09}, 2},
        // A port that never changes: each wait gives up after its 100,000 reads.
        {"always in retrace", {0x01}, 100'001},
        {"never in retrace", {0x00}, 100'001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // writeCellSynced, then waitForRetrace, each reading the status port's script from its start.
        for (const bool store : {true, false}) {
            ScriptedRetraceRig rig(machine, p.ui.screen, c.statusReads);
            ScriptedRetraceVideo& video = rig.video;
            Program& program = rig.program;
            if (store) {
                writeCellSynced(program, videoCellOffset(7, 9), 'K', 0x1E);
                // A list of exactly one entry also shows that character and attribute go out in a
                // single word.
                EXPECT_EQ(video.readsBeforeStore, std::vector<std::size_t>{c.readsBeforeStore});
                EXPECT_EQ(machine.text(7, 9, 1), "K");
                EXPECT_EQ(machine.attribute(7, 9), 0x1E);
            } else {
                waitForRetrace(program);
                // The same count as for the store, which therefore follows the wait without a
                // further read.
                EXPECT_EQ(video.reads, c.readsBeforeStore) << "waitForRetrace";
                EXPECT_TRUE(video.readsBeforeStore.empty()) << "waitForRetrace";
            }
        }
    }
}

TEST_F(DirectVideo, VideoOffAndOnSwitchOnlyThePictureBitOfTheModeSelectValue) {
    ScriptedRetraceRig rig(machine, p.ui.screen, {0x00});
    ScriptedRetraceVideo& video = rig.video;
    Program& program = rig.program;
    const std::uint16_t port = p.ui.screen.modeSelectPort;
    // The values differ only in bit 3, 0x08. Starting from 0x21, switching on must still write
    // 0x29, so the bit is set rather than the kept value sent as it is.
    for (const std::uint8_t kept : {std::uint8_t{0x29}, std::uint8_t{0x21}}) {
        SCOPED_TRACE(testing::Message() << "mode-select value " << int{kept});
        program.ui.screen.modeSelectValue = kept;
        // Leaves only this round's two writes for the comparison, off first and then on.
        video.portWrites.clear();
        videoOff(program);
        EXPECT_FALSE(machine.video().pictureOn());
        videoOn(program);
        EXPECT_TRUE(machine.video().pictureOn());
        EXPECT_EQ(video.portWrites, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{port, 0x21}, {port, 0x29}}));
    }
}

}  // namespace
}  // namespace korvel
