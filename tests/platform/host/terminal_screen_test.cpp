// The renderer on a pseudo-terminal: what each flush sends for page 0 and the cursor.
#include "platform/host/terminal_screen.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/pseudo_terminal.h"

namespace korvel::host {
namespace {

// Runs a TerminalScreen against a pseudo-terminal and checks the bytes it sends. A test writes
// cells into the adapter's memory or moves the BIOS cursor, then flushes, or calls working, which
// draws when a frame is due, and searches the output for escape sequences. The constructor sets
// the terminal type and locale before start, because the sequences and the character forms depend
// on them. Both belong to the whole process, so every Rig sets them again. Resizes and continues
// reach the screen as signals and take effect at the next flush or working call.
struct Rig {
    explicit Rig(pc::AdapterKind adapter, const char* terminalType = "xterm-256color", const char* locale = "C.UTF-8")
        : video(adapter) {
        ::setenv("TERM", terminalType, 1);
        std::setlocale(LC_CTYPE, locale);
        const auto outcome = screen.start(video, pty.terminal(), guard);
        // A constructor can't use ASSERT_TRUE, which returns from the function, so the outcome is
        // kept here and the tests assert it before going on.
        started = static_cast<bool>(outcome);
        EXPECT_TRUE(started) << outcome.problem().text();
    }
    // A cell is one word with the character in the low byte and the attribute in the high byte.
    // Row 3, column 20 is cell 260, offset 520; 'K' in 71h is stored as 714Bh.
    void put(unsigned row, unsigned column, std::uint8_t character, std::uint8_t attribute) {
        video.storeWord(video.segment(), static_cast<std::uint16_t>(2 * (row * 80 + column)),
                        static_cast<std::uint16_t>(attribute << 8 | character));
    }
    // The result also holds anything sent earlier and not yet taken, so a test that wants one
    // frame alone takes the output of start first.
    std::string flushed() {
        screen.flush();
        return pty.takeOutput();
    }
    // The terminal's new size, told as the kernel tells its foreground process.
    void resize(unsigned short rows, unsigned short columns) {
        const winsize size{rows, columns, 0, 0};
        ::ioctl(pty.terminal(), TIOCSWINSZ, &size);
        // The signal is raised by hand so that the test doesn't depend on the pseudo-terminal
        // being its controlling terminal. raise returns after the handler has run, so the next
        // flush already knows of the resize.
        std::raise(SIGWINCH);
    }

    // Members are built in this order and destroyed in reverse. The guard's initialiser calls
    // pty.terminal(), so pty must come first, and it still exists when the guard ends.
    PseudoTerminal pty;
    TerminalRestoreGuard guard{pty.terminal()};
    pc::VideoAdapter video;
    TerminalScreen screen;
    bool started = false;
};

// Terminal positions count from 1, so row 3, column 20 is sent as 4;21. Attribute 71h is blue on
// light grey, ANSI 34 and 47; in 1Eh the bright yellow foreground becomes 93 and the blue
// background 44.
TEST(TerminalScreen, OnlyChangedCellsAreSentInTheirColours) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    const std::string first = rig.pty.takeOutput();
    EXPECT_NE(first.find("\x1b[?1049h"), std::string::npos) << "the alternate screen";

    for (unsigned i = 0; i < 6; ++i) rig.put(3, 20 + i, static_cast<std::uint8_t>("KORVEL"[i]), 0x71);
    rig.put(5, 0, 0xC9, 0x1E);  // a box corner, yellow on blue
    const std::string frame = rig.flushed();
    EXPECT_NE(frame.find("\x1b[4;21H"), std::string::npos) << frame;  // row 3, column 20
    EXPECT_NE(frame.find("\x1b[34m\x1b[47mKORVEL"), std::string::npos) << frame;
    EXPECT_NE(frame.find("\x1b[93m\x1b[44m\u2554"), std::string::npos) << frame;
    EXPECT_EQ(frame.find("\x1b[2;1H"), std::string::npos) << "an unchanged row is not sent: " << frame;

    EXPECT_EQ(rig.flushed(), "") << "nothing changed, nothing sent";

    // This replaces the R of KORVEL, and its neighbours must not be sent again. The move takes 7
    // bytes, the two colours 10 and the X one, so the limit of 40 leaves room for resets and a
    // cursor placement but not for a redrawn row.
    rig.put(3, 22, 'X', 0x71);
    const std::string one = rig.flushed();
    EXPECT_TRUE(one.starts_with("\x1b[4;23H")) << one;
    EXPECT_NE(one.find("\x1b[34m\x1b[47mX"), std::string::npos) << one;
    EXPECT_EQ(one.find("KOR"), std::string::npos) << one;
    EXPECT_LT(one.size(), 40u) << one;
}

// The time is handed to working as an argument, so the test chooses how far apart two calls seem
// to be. The real sleep makes a frame due by the clock as well, which would show up a write that
// draws by itself.
TEST(TerminalScreen, AChangeIsSentByTheNextFlushDueNotByTheWriteItself) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    rig.pty.takeOutput();
    const auto started = CoarseClock::now();
    rig.screen.working(started);  // nothing changed: nothing sent, and no frame counted
    // An interval and more than the coarse clock's grain (a few milliseconds).
    std::this_thread::sleep_for(TerminalScreen::FRAME_INTERVAL + std::chrono::milliseconds(10));
    rig.put(3, 20, 'K', 0x71);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "a write only notes the change, even with a frame due";
    rig.screen.working(started);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "less than an interval after the first frame";
    const auto now = CoarseClock::now();
    rig.screen.working(now);
    EXPECT_NE(rig.pty.takeOutput().find("K"), std::string::npos) << "the change once a frame is due";
    rig.put(3, 21, 'L', 0x71);
    // This time is computed, not waited for, so the result doesn't depend on how fast the test
    // runs.
    rig.screen.working(now + TerminalScreen::FRAME_INTERVAL / 2);
    EXPECT_EQ(rig.pty.takeOutput(), "") << "half an interval after the last frame";
}

// The last cursor placement in a frame (other sequences and padding after it aside).
std::string lastPlacement(const std::string& frame) {
    // Searches backwards from the last sequence and stops at one whose parameters are digits and
    // semicolons ending in H. "\x1b[?25l" is passed over because its '?' is neither. At position 0
    // the search must end: at - 1 would wrap round to the largest value and rfind would start
    // again from the end of the frame.
    for (std::size_t at = frame.rfind("\x1b["); at != std::string::npos; at = at > 0 ? frame.rfind("\x1b[", at - 1) : std::string::npos) {
        const std::size_t end = frame.find_first_not_of("0123456789;", at + 2);
        if (end != std::string::npos && frame[end] == 'H') return frame.substr(at, end + 1 - at);
    }
    return {};
}

// Row 25 is just below the screen, which is where a program parks the cursor out of sight.
// Terminals that can hide the cursor must do so and show it again later. The others must never be
// sent the hide or show sequence, and get the cursor in the bottom right corner instead.
TEST(TerminalScreen, CursorFollowsTheBiosCursorAndWhenParkedHidesOrRestsInTheCorner) {
    const struct {
        const char* terminalType;
        bool canHide;
    } cases[] = {{"xterm-256color", true}, {"linux", true}, {"vt220", true}, {"vt100", false}, {"vt102", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.terminalType);
        Rig rig(pc::AdapterKind::COLOUR, c.terminalType);
        ASSERT_TRUE(rig.started);
        rig.pty.takeOutput();
        rig.video.setCursor(0, CursorPosition{10, 15});
        const std::string placed = rig.flushed();
        EXPECT_NE(placed.find("\x1b[11;16H"), std::string::npos) << placed;
        rig.video.setCursor(0, CursorPosition{25, 28});
        const std::string parked = rig.flushed();
        EXPECT_EQ(parked.find("\x1b[?25l") != std::string::npos, c.canHide) << parked;
        if (!c.canHide) {
            EXPECT_EQ(lastPlacement(parked), "\x1b[25;80H") << "the bottom right cell: " << parked;
            // Cells drawn later leave it where it rests.
            rig.put(3, 20, 'K', 0x71);
            EXPECT_EQ(lastPlacement(rig.flushed()), "\x1b[25;80H");
            rig.resize(31, 100);
            EXPECT_EQ(lastPlacement(rig.flushed()), "\x1b[31;100H") << "the terminal's own corner";
            // Back to 80 x 25, as the placement expected below has no centring offset; at 31 x 100
            // row 24, column 0 would be at 28;11. The flush after it draws and discards the full
            // redraw that the resize causes.
            rig.resize(25, 80);
            rig.flushed();
        }
        rig.video.setCursor(0, CursorPosition{24, 0});
        const std::string back = rig.flushed();
        EXPECT_EQ(back.find("\x1b[?25h") != std::string::npos, c.canHide) << back;
        EXPECT_EQ(lastPlacement(back), "\x1b[25;1H") << back;
    }
}

TEST(TerminalScreen, ALargerTerminalShowsTheScreenCentredWithTheRestCleared) {
    Rig rig(pc::AdapterKind::COLOUR);
    ASSERT_TRUE(rig.started);
    rig.put(0, 0, 'A', 0x71);
    rig.put(24, 79, 'Z', 0x71);
    rig.video.setCursor(0, CursorPosition{10, 15});
    rig.flushed();
    // The offset is half the spare space, rounded down. For 31 x 100 it is 3 rows and 10 columns,
    // so row 0 starts at 4;11, row 24 at 28;11, and the cursor at 10, 15 goes to 14;26. For 26 x
    // 81 half of 1 is 0, which leaves the spare row and column below and to the right.
    const struct {
        unsigned short rows, columns;
        std::string firstRow, lastRow, below, cursor;  // where rows 0 and 24 start, the row below, the cursor
    } cases[] = {
        {31, 100, "\x1b[4;11H", "\x1b[28;11H", "\x1b[29;", "\x1b[14;26H"},
        {26, 81, "\x1b[1;1H", "\x1b[25;1H", "\x1b[26;", "\x1b[11;16H"},  // an odd cell over goes below and right
        {25, 80, "\x1b[1;1H", "\x1b[25;1H", "\x1b[26;", "\x1b[11;16H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        rig.resize(c.rows, c.columns);
        const std::string frame = rig.flushed();
        const std::size_t cleared = frame.find("\x1b[H\x1b[2J");
        EXPECT_NE(cleared, std::string::npos) << "the whole terminal cleared: " << frame;
        // The position is followed by a reset of character set and rendition and then by the full
        // colours, so the first cell doesn't depend on what was in force before the resize.
        const std::size_t first = frame.find(c.firstRow + "\x1b(B\x1b[m\x1b[34m\x1b[47mA");
        EXPECT_NE(first, std::string::npos) << frame;
        // The clearing has to come first, or it would wipe the rows just drawn.
        EXPECT_LT(cleared, first) << frame;
        const std::size_t last = frame.find(c.lastRow);
        ASSERT_NE(last, std::string::npos) << frame;
        // The first Z anywhere in the frame must be the one found after the last row's position.
        // The 5 is the length of "\x1b[47m", which stands before it in the search string.
        EXPECT_EQ(frame.find('Z'), frame.find("\x1b[47mZ", last) + 5) << "the last cell, on the last row: " << frame;
        EXPECT_EQ(frame.find(c.below), std::string::npos) << "nothing drawn below the screen: " << frame;
        EXPECT_EQ(lastPlacement(frame), c.cursor) << frame;
    }
}

// After a stop another program may have drawn on the terminal, and after a resize the old contents
// can't be relied on, so either signal calls for a complete redraw even though no cell has
// changed.
TEST(TerminalScreen, AContinueOrAResizeDuringWorkDrawsTheWholeScreenAtOnce) {
    for (const int signal : {SIGCONT, SIGWINCH}) {
        SCOPED_TRACE(signal);
        Rig rig(pc::AdapterKind::COLOUR);
        ASSERT_TRUE(rig.started);
        rig.put(3, 20, 'K', 0x71);
        rig.flushed();
        const auto now = CoarseClock::now();
        rig.screen.working(now);
        EXPECT_EQ(rig.pty.takeOutput(), "") << "nothing changed";
        std::raise(signal);
        EXPECT_EQ(rig.pty.takeOutput(), "") << "a handler draws nothing";
        // The same time as in the call before is passed on purpose: a redraw that waited for the
        // frame interval would send nothing here.
        rig.screen.working(now);  // no frame interval since the last: drawn all the same
        const std::string whole = rig.pty.takeOutput();
        const std::size_t cleared = whole.find("\x1b[H\x1b[2J");
        EXPECT_NE(cleared, std::string::npos) << whole;
        EXPECT_GT(whole.find('K'), cleared) << whole;
        // The test wrote nothing on the last row, so its position shows that unchanged rows are
        // sent too.
        EXPECT_NE(whole.find("\x1b[25;1H"), std::string::npos) << "every row: " << whole;
    }
}

TEST(TerminalScreen, WithoutAnAlternateScreenTheLastScreenReachesTheTerminalBeforeItIsGivenBack) {
    // The last change is at row 3, column 20, plus the centring offset. In 40 x 120 that is 7 rows
    // and 20 columns, giving 11;41; in 30 x 90 it is 2 and 5, giving 6;26. The reset goes to
    // column 1 of the terminal's own last row, not of the centred screen.
    const struct {
        const char* terminalType;
        unsigned short rows, columns;
        std::string lastChange, reset;  // where the last change is drawn; how the terminal is given back
    } cases[] = {
        // No alternate screen: the last screen, then a new line below it.
        {"linux", 25, 80, "\x1b[4;21H", "\x1b[25;1H"},
        {"linux", 40, 120, "\x1b[11;41H", "\x1b[40;1H"},
        {"vt100", 30, 90, "\x1b[6;26H", "\x1b[30;1H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terminalType) + " " + std::to_string(c.rows));
        Rig rig(pc::AdapterKind::COLOUR, c.terminalType);
        ASSERT_TRUE(rig.started);
        rig.resize(c.rows, c.columns);
        // The K is flushed so that the clearing below has a cell that differs from what the
        // terminal shows. Without it finish might have nothing to draw.
        rig.put(3, 20, 'K', 0x71);
        rig.flushed();
        // The program's last change, never flushed by a key wait: the screen cleared in 07h.
        for (unsigned cell = 0; cell < 2000; ++cell) rig.put(cell / 80, cell % 80, ' ', 0x07);
        rig.screen.finish();
        const std::string sent = rig.pty.takeOutput();
        const std::size_t drawn = sent.find(c.lastChange);
        const std::size_t givenBack = sent.find(c.reset);
        EXPECT_NE(drawn, std::string::npos) << "the last screen: " << sent;
        EXPECT_NE(givenBack, std::string::npos) << sent;
        EXPECT_LT(drawn, givenBack) << "drawn before the terminal is given back: " << sent;
        EXPECT_NE(sent.find('\n', givenBack), std::string::npos) << "then a new line: " << sent;
        // A real change is made first; an empty flush with nothing changed would prove nothing.
        rig.put(3, 20, 'L', 0x71);
        EXPECT_EQ(rig.flushed(), "") << "nothing is drawn once the terminal is given back";
    }
}

// The same cell and letter are used throughout, so it is the new attribute that makes the cell
// count as changed. The rendition has to stand directly before the M.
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
    ScopedVariable(const char* name, const char* value) : name(name) { ::setenv(name, value, 1); }
    ~ScopedVariable() { ::unsetenv(name); }
    // Just the pointer is kept for the destructor, so the string passed in has to outlive the
    // object, as a literal does.
    const char* name;
};

TEST(TerminalScreen, PaddingIsDoneNeverPrinted) {
    // vt100's capabilities carry padding ("\E[%i%p1%d;%p2%dH$<5>"); it has flow control, so none
    // is sent at all.
    Rig rig(pc::AdapterKind::COLOUR, "vt100");
    ASSERT_TRUE(rig.started);
    // The output of start is kept and searched together with the frame, since the clearing looked
    // for below may be in either. "$<" would appear if a capability were written out without its
    // padding being interpreted.
    std::string sent = rig.pty.takeOutput();
    for (unsigned i = 0; i < 6; ++i) rig.put(3, 20 + i, static_cast<std::uint8_t>("KORVEL"[i]), 0x71);
    rig.put(4, 20, 'A', 0x17);
    sent += rig.flushed();
    EXPECT_EQ(sent.find("$<"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\x1b[H\x1b[J"), std::string::npos) << "cleared: " << sent;
    EXPECT_NE(sent.find("\x1b[4;21H"), std::string::npos) << sent;
    EXPECT_NE(sent.find("KORVEL"), std::string::npos) << sent;
}

// In the C locale double lines fall back to the single-line letters: C9h and DAh both become 'l',
// CDh and C4h both 'q'. Characters outside the line-drawing set get a plain look-alike, such as
// 'e' for 82h and 'o' for 01h.
TEST(TerminalScreen, OutsideUtf8OnlySevenBitBytesWithTheLinesInTheLineDrawingSet) {
    for (const char* terminalType : {"xterm-256color", "vt100", "linux", "screen"}) {
        SCOPED_TRACE(terminalType);
        Rig rig(pc::AdapterKind::COLOUR, terminalType, "C");
        ASSERT_TRUE(rig.started);
        rig.pty.takeOutput();
        const struct {
            std::uint8_t character;
            std::string shown;  // within the line-drawing set when it starts with \x0e or \x1b(0
        } cases[] = {
            {0xDA, "l"}, {0xC4, "q"}, {0xBF, "k"}, {0xB3, "x"}, {0xC9, "l"}, {0xCD, "q"}, {0xBC, "j"},
            {0x82, "e"}, {0x9A, "U"}, {0x01, "o"}, {0xFE, "#"}, {0x00, " "},
        };
        unsigned column = 0;
        // The cells lie side by side in one attribute, so the frame should hold them as two
        // unbroken runs with no colour change between them.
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
        // The 7 is the length of the box run. What is left between the runs must be exactly the
        // switch out of the line-drawing set, either 0Fh or "\x1b(B" depending on the terminal;
        // any further byte fails the comparison.
        const std::string between = frame.substr(box + 7, letters - box - 7);
        EXPECT_TRUE(before.ends_with("\x0e") || before.ends_with("\x1b(0")) << frame;
        EXPECT_TRUE(between == "\x0f" || between == "\x1b(B") << frame;
    }
}

TEST(TerminalScreen, AColourScreenWithoutColoursKeepsItsHighlightApartAndEachWindowEven) {
    // The colour scheme's text and menu items (71h), the screen's filler (70h), box and help text
    // (17h), help window filler (10h) and highlight (47h) in the monochrome attributes: with
    // NO_COLOR on a colour terminal, and on a terminal without colours. A window's filler is its
    // background with a black foreground, and looks as its text does.
    const struct {
        std::uint8_t attribute;
        std::uint8_t character;
        bool reverse, underline, bold;
    } cases[] = {
        {0x71, 'M', true, false, false},  {0x70, ' ', true, false, false},  {0x17, 'M', false, false, false},
        {0x10, ' ', false, false, false}, {0x47, 'M', false, false, false}, {0x1F, 'M', false, false, true},
        {0x01, 'M', false, true, false},  {0x01, ' ', false, false, false}, {0x09, 'M', false, true, true},
        {0x07, 'M', false, false, false}, {0x7F, 'M', true, false, true},   {0x60, ' ', true, false, false},
        {0x3F, 'M', false, false, true},  {0x21, 'M', false, true, false},
    };
    for (const char* terminalType : {"xterm-256color", "vt100"}) {
        SCOPED_TRACE(terminalType);
        // Declared before the Rig, so that the variable is set when start runs and is removed
        // after the Rig has gone.
        ScopedVariable noColour("NO_COLOR", "1");
        Rig rig(pc::AdapterKind::COLOUR, terminalType);
        ASSERT_TRUE(rig.started);
        rig.pty.takeOutput();
        for (const auto& c : cases) {
            rig.put(0, 0, 'N', 0x07);  // plain text first, so that the case's rendition is sent
            rig.flushed();
            rig.put(0, 0, c.character, c.attribute);
            const std::string frame = rig.flushed();
            // Everything sent before the character, so a reset that follows it can't be mistaken
            // for part of its rendition.
            const std::string rendition = frame.substr(0, frame.find(static_cast<char>(c.character)));
            SCOPED_TRACE(std::to_string(c.attribute) + " '" + static_cast<char>(c.character) + "': " + frame);
            EXPECT_EQ(rendition.find("\x1b[7m") != std::string::npos, c.reverse);
            EXPECT_EQ(rendition.find("\x1b[4m") != std::string::npos, c.underline);
            EXPECT_EQ(rendition.find("\x1b[1m") != std::string::npos, c.bold);
            EXPECT_EQ(frame.find("\x1b[3"), std::string::npos) << "no colours";
            // A background colour such as "\x1b[44m" would match the shorter search earlier or
            // alone. The two positions agree when the first match is the underline, or when there
            // is no match at all.
            EXPECT_EQ(frame.find("\x1b[4"), frame.find("\x1b[4m")) << "no background colours";
        }
        // On every background a window's filler and its text, dim or bright, reverse alike.
        for (std::uint8_t background = 0; background < 8; ++background) {
            std::string frames[3];
            const std::uint8_t foregrounds[] = {0x00, 0x07, 0x0F};
            for (int i = 0; i < 3; ++i) {
                rig.put(0, 0, 'N', 0x07);
                rig.flushed();
                rig.put(0, 0, 'W', static_cast<std::uint8_t>(background << 4 | foregrounds[i]));
                frames[i] = rig.flushed();
            }
            // Where foreground and background are equal, as in 00h, the W may not be in the frame.
            // find then gives npos, the largest value, so a reverse sequence anywhere still
            // counts, and with neither present the result is false.
            const auto reversed = [](const std::string& frame) { return frame.find("\x1b[7m") < frame.find('W'); };
            EXPECT_EQ(reversed(frames[0]), reversed(frames[1])) << unsigned{background} << ": " << frames[0] << frames[1];
            EXPECT_EQ(reversed(frames[0]), reversed(frames[2])) << unsigned{background} << ": " << frames[0] << frames[2];
        }
        // Foreground 1 underlines in 01h, so a blue-on-blue cell could betray itself by its
        // underline. Neither the letter nor the underline may be sent.
        rig.put(0, 0, 'M', 0x11);  // blue on blue shows nothing, not even an underline
        const std::string hidden = rig.flushed();
        EXPECT_EQ(hidden.find('M'), std::string::npos) << hidden;
        EXPECT_EQ(hidden.find("\x1b[4m"), std::string::npos) << hidden;
    }
}

}  // namespace
}  // namespace korvel::host
