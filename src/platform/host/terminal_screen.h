// The terminal as a renderer of the adapter's page 0, through ncursesw's terminfo layer: what was
// last flushed is kept, only changed cells are sent, each frame is built in one buffer and written
// whole, at most about 30 frames a second while the program works (told by the host clock at each
// piece of work) and at once when it waits for a key. No curses window is used, so nothing
// redraws the terminal behind the renderer, and no signal handler draws: a change of size or a
// continue only raises a flag that the next piece of work or key wait takes.
//
// Every capability goes out through tputs, so that padding is done, never printed. In a UTF-8
// locale the glyphs of code page 437 are sent as UTF-8; outside one only 7-bit bytes are: lines
// and the other glyphs the terminal's line-drawing set (ACS) has, drawn in it, the rest in a
// readable ASCII form. On a terminal without colours, or with NO_COLOR set, a colour screen is
// drawn in the monochrome attributes (intensity, underline, reverse). A terminal larger than
// 80 x 25 shows the screen centred, the rest cleared. Ctrl-Z gives the terminal back and stops the
// process; when it goes on, the terminal is taken again and drawn whole.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/host/coarse_clock.h"
#include "platform/host/host_clock.h"
#include "platform/host/terminal_attributes.h"
#include "platform/host/terminal_restore.h"
#include "platform/pc/display_sink.h"
#include "platform/outcome.h"
#include "platform/pc/video_adapter.h"

struct term;  // ncurses' TERMINAL, kept out of this header with the macros of <term.h>

namespace korvel::host {

class TerminalScreen : public pc::DisplaySink, public WorkWatcher {
public:
    // The shortest time between two flushes while the program works.
    static constexpr std::chrono::milliseconds FRAME_INTERVAL{33};

    TerminalScreen() = default;
    ~TerminalScreen() override;
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // Takes the terminal on `fd` (modes saved by `guard` beforehand) and shows `video`'s page 0
    // from now on; the guard gets the bytes that undo the screen set-up. The reason when the
    // terminal cannot be used. The adapter must not change once the screen is gone.
    Outcome<Done> start(pc::VideoAdapter& video, int fd, TerminalRestoreGuard& guard);

    // A change of page 0, the cursor or the picture: noted only, for it comes once per character
    // written; the next frame due, or the next key wait, shows it.
    void pageChanged() override;
    // The machine works on: a change not yet shown is flushed once a frame interval has passed
    // since the last frame, a change of size or a continue at once (`now` is the caller's one
    // reading of the clock).
    void working(CoarseClock::time_point now) override;
    // Flushes whatever changed, at once.
    void flush();
    // The program has ended: the terminal is given back, one without an alternate screen after
    // the last screen has reached it (so that it is left showing that screen, not an older one).
    // The adapter is not looked at again.
    void finish();

    // Takes a pending change of the terminal's size; everything is drawn again after one.
    void checkResize();
    // Becomes readable when the terminal's size changes.
    int resizeDescriptor() const;
    bool tooSmall() const { return tooSmall_; }

    std::uint64_t frames() const { return frames_; }

private:
    struct Capabilities {
        std::string clear, cursorAddress, normal, bold, blink, underline, reverse;
        std::string foreground, background, hideCursor, showCursor, enterScreen, leaveScreen;
        std::string enterLines, leaveLines, enableLines;  // the line-drawing set: smacs, rmacs, enacs
        std::array<char, 128> lineSet{};  // the terminal's character for each VT100 line-drawing one; 0: none
        int colours = 0;
        bool lastCellScrolls = false;  // automatic margins without the xterm newline glitch
        bool normalLeavesLines = false;  // sgr0 also leaves the line-drawing set
    };
    // The terminal's rendition of one cell: colours in ANSI numbers, -1 the terminal's own.
    struct Rendition {
        int foreground = -1;
        int background = -1;
        bool bold = false, blink = false, underline = false, reverse = false;
        friend bool operator==(const Rendition&, const Rendition&) = default;
    };

    Outcome<Done> loadCapabilities();
    void release();
    void setResetBytes();
    bool drawnInMonochrome() const;  // a colour screen in the monochrome attributes
    bool shownBlank(std::uint8_t attribute) const;
    Rendition renditionOf(std::uint8_t attribute, std::uint8_t character) const;
    void buildFrame();
    void buildTooSmallMessage();
    void moveTo(int row, int column);  // in the terminal's cells
    void placeCursor();
    void setRendition(const Rendition& rendition);
    void appendGlyph(std::uint8_t character);
    void setLineDrawing(bool on);
    void leaveLineDrawing();
    void takeTerminalBack();
    void writeFrame();

    pc::VideoAdapter* video_ = nullptr;
    bool taken_ = false;  // the terminal is the screen's, its signals watched
    TerminalRestoreGuard* guard_ = nullptr;
    int fd_ = -1;
    ::term* terminfo_ = nullptr;  // the terminal's description, as ncurses loaded it
    Capabilities capabilities_;
    int rows_ = 0;
    int columns_ = 0;
    int top_ = 0;   // where page 0 starts on the terminal: centred on a larger one
    int left_ = 0;
    std::array<std::uint8_t, pc::PAGE_BYTES> shown_{};
    bool shownValid_ = false;  // false: the whole terminal is cleared and drawn at the next flush
    bool changed_ = false;
    bool tooSmall_ = false;
    bool tooSmallShown_ = false;  // the message stands on the terminal
    int terminalRow_ = -1;  // where the terminal's cursor is; -1: not known
    int terminalColumn_ = -1;
    int cursorShown_ = -1;  // 1 shown, 0 hidden, -1 not known
    Rendition rendition_;
    bool renditionKnown_ = false;
    bool utf8_ = true;          // the locale shows UTF-8
    bool colourless_ = false;   // NO_COLOR: a colour screen in the monochrome attributes
    int lineDrawing_ = -1;      // the terminal in its line-drawing set: 1 yes, 0 no, -1 not known
    std::string frame_;
    CoarseClock::time_point lastFrame_{};
    std::uint64_t frames_ = 0;
};

}  // namespace korvel::host
