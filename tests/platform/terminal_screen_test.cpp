// The renderer on a pseudo-terminal: what each flush sends for page 0 and the cursor.
#include "platform/host/terminal_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/pseudo_terminal.h"

namespace korvel::host {
namespace {

// Member order matters: the guard is built from the terminal of pty, so pty comes first, and
// destruction runs backwards, the screen going before the adapter and the guard that start was
// given.
struct Rig {
    explicit Rig(pc::AdapterKind adapter, const char* terminalType = "xterm-256color", const char* locale = "C.UTF-8")
        : video(adapter) {
        ::setenv("TERM", terminalType, 1);
        // TERM and the locale belong to the whole process and outlast the rig, so each rig sets
        // both again before start runs.
        std::setlocale(LC_CTYPE, locale);
        const auto outcome = screen.start(video, pty.terminal(), guard);
        // A fatal gtest assertion does not compile in a constructor, so the result is kept for
        // each test to assert before it goes on.
        started = static_cast<bool>(outcome);
        EXPECT_TRUE(started) << outcome.problem().text();
    }
    void put(unsigned row, unsigned column, std::uint8_t character, std::uint8_t attribute) {
        // The character is the low byte and the attribute the high one: K in 71h at row 3, column
        // 20 stores 714Bh at offset 520.
        video.storeWord(video.segment(), static_cast<std::uint16_t>(2 * (row * 80 + column)),
                        static_cast<std::uint16_t>(attribute << 8 | character));
    }
    std::string flushed() {
        screen.flush();
        return pty.takeOutput();
    }

    PseudoTerminal pty;
    TerminalRestoreGuard guard{pty.terminal()};
    pc::VideoAdapter video;
    TerminalScreen screen;
    bool started = false;
};

TEST(TerminalScreen, OnlyChangedCellsAreSentInTheirColours) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    const std::string first = rig.pty.takeOutput();
    EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";

    for (unsigned i = 0; i < 6; ++i) rig.put(3, 20 + i, static_cast<std::uint8_t>("KORVEL"[i]), 0x71);
    rig.put(5, 0, 0xC9, 0x1E);  // a box corner, yellow on blue
    const std::string frame = rig.flushed();
    EXPECT_NE(frame.find("\x1b[4;21H"), std::string::npos) << frame;  // row 3, column 20
    // PC attributes number blue 1 and red 4, the terminal the other way round: 71h, blue on white,
    // becomes 34 and 47, and 1Eh becomes bright 93 on 44.
    EXPECT_NE(frame.find("\x1b[34m\x1b[47mKORVEL"), std::string::npos) << frame;
    EXPECT_NE(frame.find("\x1b[93m\x1b[44m\u2554"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("\x1b[2;1H"), std::string::npos) << "an unchanged row is not sent: " << frame;

    EXPECT_EQ(rig.flushed(), "") << "nothing changed, nothing sent";

    // Column 22 holds the R of KORVEL, so finding no KOR shows that the neighbours were not sent
    // again. The position, two colours and X take 18 bytes; the limit of 40 leaves room for a
    // reset but not for a repainted row.
    rig.put(3, 22, 'X', 0x71);
    const std::string one = rig.flushed();
    EXPECT_TRUE(one.starts_with("\x1b[4;23H")) << one;
    EXPECT_NE(one.find("\x1b[34m\x1b[47mX"), std::string::npos) << one;
    EXPECT_EQ(one.find("KOR"), std::string::npos) << one;
    EXPECT_LT(one.size(), 40u) << one;
}

TEST(TerminalScreen, AChangeIsSentByTheNextFlushDueNotByTheWriteItself) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    // The test hands flushIfDue its times itself, so apart from the one sleep the steps do not
    // depend on how fast the machine runs them.
    const auto started = CoarseClock::now();
    rig.screen.flushIfDue(started);  // nothing changed: nothing sent, and no frame counted
    // An interval and more than the coarse clock's grain (a few milliseconds).
    std::this_thread::sleep_for(TerminalScreen::FRAME_INTERVAL + std::chrono::milliseconds(10));
    rig.put(3, 20, 'K', 0x71);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "a write only notes the change, even with a frame due";
    rig.screen.flushIfDue(started);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "less than an interval after the first frame";
    // The sleep puts this at least an interval after the first time, so a frame is due. Half an
    // interval is later added by arithmetic, without a second sleep.
    const auto now = CoarseClock::now();
    rig.screen.flushIfDue(now);
    EXPECT_NE(rig.pty.takeOutput().find("K"), std::string::npos) << "the change once a frame is due";
    rig.put(3, 21, 'L', 0x71);
    rig.screen.flushIfDue(now + TerminalScreen::FRAME_INTERVAL / 2);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "half an interval after the last frame";
}

TEST(TerminalScreen, CursorFollowsTheBiosCursorAndHidesWhenParked) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    rig.video.setCursor(0, CursorPosition{10, 15});
    const std::string placed = rig.flushed();
    EXPECT_NE(placed.find("\x1b[11;16H"), std::string::npos) << placed;
    // Rows run from 0 to 24, so row 25 lies just below the screen and hides the cursor; row 24
    // must both show it again and move it.
    rig.video.setCursor(0, CursorPosition{25, 28});
    const std::string parked = rig.flushed();
    EXPECT_NE(parked.find("\x1b[?25l"), std::string::npos) << parked;
    rig.video.setCursor(0, CursorPosition{24, 0});
    const std::string back = rig.flushed();
    EXPECT_NE(back.find("\x1b[?25h"), std::string::npos) << back;
    EXPECT_NE(back.find("\x1b[25;1H"), std::string::npos) << back;
}

TEST(TerminalScreen, MonochromeAttributesAsUnderlineReverseBoldAndBlink) {
    Rig rig(pc::AdapterKind::MONOCHROME);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    const struct {
        std::uint8_t attribute;
        std::string rendition;
    } cases[] = {
        {0x01, "\x1b[4m"}, {0x70, "\x1b[7m"}, {0x0F, "\x1b[1m"}, {0x87, "\x1b[5m"},
    };
    // From the second case on only the attribute differs, so a new attribute under the same letter
    // has to count as a changed cell.
    for (const auto& c : cases) {
        rig.put(0, 0, 'M', c.attribute);
        const std::string frame = rig.flushed();
        EXPECT_NE(frame.find(c.rendition + "M"), std::string::npos) << std::hex << unsigned{c.attribute} << ": " << frame;
        EXPECT_EQ(frame.find("\x1b[3"), std::string::npos) << "no colours on monochrome: " << frame;
    }
    rig.put(0, 0, 'M', 0x00);  // black on black shows nothing
    const std::string hidden = rig.flushed();
    EXPECT_EQ(hidden.find('M'), std::string::npos) << hidden;
}

// Sets an environment variable for the life of a test.
struct ScopedVariable {
    // The name is kept as a pointer, so the string must outlive the object. At the end the
    // variable is removed, not put back to an earlier value.
    ScopedVariable(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name); }
    const char* name;
};

TEST(TerminalScreen, PaddingIsDoneNeverPrinted) {
    // vt100's capabilities carry padding ("\E[%i%p1%d;%p2%dH$<5>"); it has flow control, so none
    // is sent at all.
    Rig rig(pc::AdapterKind::COLOUR, "vt100");
    ASSERT_TRUE(rig.started);
    // The start-up output is kept and searched together with the frame, so the clear may come in
    // either and padding is looked for in both.
    std::string sent = rig.pty.takeOutput();
    for (unsigned i = 0; i < 6; ++i) rig.put(3, 20 + i, static_cast<std::uint8_t>("KORVEL"[i]), 0x71);
    rig.put(4, 20, 'A', 0x17);
    sent += rig.flushed();
    EXPECT_EQ(sent.find("$<"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\x1b[H\x1b[J"), std::string::npos) << "cleared: " << sent;
    EXPECT_NE(sent.find("\x1b[4;21H"), std::string::npos) << sent;
    EXPECT_NE(sent.find("KORVEL"), std::string::npos) << sent;
}

TEST(TerminalScreen, OutsideUtf8OnlySevenBitBytesWithTheLinesInTheLineDrawingSet) {
    for (const char* terminalType : {"xterm-256color", "vt100", "linux", "screen"}) {
        SCOPED_TRACE(terminalType);
        Rig rig(pc::AdapterKind::COLOUR, terminalType, "C");
        ASSERT_TRUE(rig.started);
        rig.pty.takeOutput();
        // Single and double lines share one letter, as DAh and C9h both give l. An accented letter
        // loses its accent (82h gives e), and the other signs become a plain character or a space.
        const struct {
            std::uint8_t character;
            std::string shown;  // within the line-drawing set when it starts with \x0e or \x1b(0
        } cases[] = {
            {0xDA, "l"}, {0xC4, "q"}, {0xBF, "k"}, {0xB3, "x"}, {0xC9, "l"}, {0xCD, "q"}, {0xBC, "j"},
            {0x82, "e"}, {0x9A, "U"}, {0x01, "o"}, {0xFE, "#"}, {0x00, " "},
        };
        unsigned column = 0;
        for (const auto& c : cases) rig.put(0, column++, c.character, 0x17);
        const std::string frame = rig.flushed();
        for (const char byte : frame) ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << frame;
        // The box runs in the line-drawing set, the letters after it outside it.
        EXPECT_NE(frame.find("lqkxlqj"), std::string::npos) << frame;
        EXPECT_NE(frame.find("eUo# "), std::string::npos) << frame;
        const std::size_t box = frame.find("lqkxlqj");
        const std::size_t letters = frame.find("eUo# ");
        ASSERT_NE(box, std::string::npos);
        ASSERT_NE(letters, std::string::npos);
        const std::string before = frame.substr(0, box);
        // All cells share attribute 17h, so nothing but the switch out of the set may come between
        // the seven box characters and the letters.
        const std::string between = frame.substr(box + 7, letters - box - 7);
        EXPECT_TRUE(before.ends_with("\x0e") || before.ends_with("\x1b(0")) << frame;
        EXPECT_TRUE(between == "\x0f" || between == "\x1b(B") << frame;
    }
}

TEST(TerminalScreen, AColourScreenWithoutColoursKeepsItsHighlightApart) {
    // The colour scheme's text and menu items (71h), background (70h), box (17h) and highlight
    // (47h) in the monochrome attributes: with NO_COLOR on a colour terminal, and on a terminal
    // without colours.
    const struct {
        std::uint8_t attribute;
        bool reverse, underline, bold;
    } cases[] = {
        {0x71, true, false, false}, {0x70, true, false, false}, {0x17, false, false, false},
        {0x47, false, false, false}, {0x1F, false, false, true}, {0x01, false, true, false},
        {0x09, false, true, true},  {0x07, false, false, false}, {0x7F, false, false, true},
    };
    for (const char* terminalType : {"xterm-256color", "vt100"}) {
        SCOPED_TRACE(terminalType);
        // Declared before the rig, so that it is set when start runs and is removed only after the
        // screen has gone.
        ScopedVariable noColour("NO_COLOR", "1");
        Rig rig(pc::AdapterKind::COLOUR, terminalType);
        ASSERT_TRUE(rig.started);
        rig.pty.takeOutput();
        // In the table 71h is reversed and 47h is not, which keeps the highlight apart from the
        // menu items. Bit 3 gives the bold of 1Fh, 09h and 7Fh.
        for (const auto& c : cases) {
            rig.put(0, 0, 'N', 0x07);  // plain text first, so that the case's rendition is sent
            rig.flushed();
            rig.put(0, 0, 'M', c.attribute);
            const std::string frame = rig.flushed();
            const std::string rendition = frame.substr(0, frame.find('M'));
            SCOPED_TRACE(std::to_string(c.attribute) + ": " + frame);
            EXPECT_EQ(rendition.find("\x1b[7m") != std::string::npos, c.reverse);
            EXPECT_EQ(rendition.find("\x1b[4m") != std::string::npos, c.underline);
            EXPECT_EQ(rendition.find("\x1b[1m") != std::string::npos, c.bold);
            EXPECT_EQ(frame.find("\x1b[3"), std::string::npos) << "no colours";
            // Either both finds give npos or both give the place of the underline; a background
            // such as 44m sent ahead of it would match only the shorter text.
            EXPECT_EQ(frame.find("\x1b[4"), frame.find("\x1b[4m")) << "no background colours";
        }
        rig.put(0, 0, 'M', 0x11);  // blue on blue shows nothing
        EXPECT_EQ(rig.flushed().find('M'), std::string::npos);
    }
}

}  // namespace
}  // namespace korvel::host
