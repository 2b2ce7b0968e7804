// Drawing page 0 in the terminal: frames of terminfo sequences and glyphs.
#include "platform/host/terminal_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include "platform/host/terminal_glyphs.h"

namespace korvel::host {

namespace {

constexpr int ROWS = pc::TEXT_ROWS;
constexpr int COLUMNS = pc::TEXT_COLUMNS;

// A change of the terminal's size arrives as SIGWINCH; its handler can reach only static
// storage, so it raises a flag (taken by the next piece of work or key wait) and wakes a waiting
// key read through a pipe.
volatile std::sig_atomic_t resizePending = 0;
int resizePipe[2] = {-1, -1};

void noteResize(int) {
    const int savedErrno = errno;
    resizePending = 1;
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(resizePipe[1], &wake, 1);
    errno = savedErrno;
}

// Keys reach TerminalKeys byte for byte: no line editing, no echo, Enter as CR, all eight bits,
// no flow control; Ctrl-C still interrupts and Ctrl-Z suspends.
bool enterKeyMode(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return false;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &modes) == 0;
}

// Set by a Ctrl-Z stop once the process goes on: the screen is to be set up and drawn again.
volatile std::sig_atomic_t resumePending = 0;
int keyModeFd = -1;  // the terminal the handler puts back in key mode

// Ctrl-Z: the terminal as the user had it, then the stop itself. When the process goes on (fg),
// the key reader is woken, as by a change of size, to take the terminal back and draw it whole.
void suspendOnStop(int) {
    const int savedErrno = errno;
    restoreTerminal();
    struct sigaction standard {};
    struct sigaction mine {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(SIGTSTP, &standard, &mine);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);  // stopped here until SIGCONT
    ::sigaction(SIGTSTP, &mine, nullptr);
    // The modes at once, so that a Ctrl-C from here on finds a terminal to put back.
    enterKeyMode(keyModeFd);
    rearmTerminalRestore();
    resumePending = 1;
    noteResize(SIGCONT);
    errno = savedErrno;
}

// While one lives, the signals whose handlers write to the terminal (the restore before a stop
// or an end) wait, so that their bytes never land inside a frame's sequences and are never read
// half changed.
class RestoringSignalsHeld {
public:
    RestoringSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGTSTP, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~RestoringSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    RestoringSignalsHeld(const RestoringSignalsHeld&) = delete;
    RestoringSignalsHeld& operator=(const RestoringSignalsHeld&) = delete;

private:
    sigset_t before_;
};

void drainResizePipe() {
    char bytes[16];
    while (::read(resizePipe[0], bytes, sizeof bytes) > 0) {
    }
}

std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

std::string withParameters(const std::string& format, int first, int second = 0) {
    if (format.empty()) return {};
    const char* text = tiparm(format.c_str(), first, second);
    return text != nullptr ? text : std::string();
}

// tputs hands out bytes one at a time through a plain function: it appends them here.
std::string* capabilityOutput = nullptr;

int appendCapabilityByte(int byte) {
    capabilityOutput->push_back(static_cast<char>(byte));
    return byte;
}

// A capability with its padding done as the terminal's description says ("$<5>" becomes pad
// characters, or nothing on a terminal with flow control), never printed.
void appendCapability(std::string& out, const std::string& sequence) {
    if (sequence.empty()) return;
    capabilityOutput = &out;
    tputs(sequence.c_str(), 1, appendCapabilityByte);
    capabilityOutput = nullptr;
}

// A light background (ANSI 0 to 7): brown or light grey, the two whose luma (0 to 1000) is above
// three quarters of white's.
bool lightBackground(std::uint8_t ansiColour) {
    const int luma = ((ansiColour & 1) ? 299 : 0) + ((ansiColour & 2) ? 587 : 0) + ((ansiColour & 4) ? 114 : 0);
    return luma > 750;
}

// Glyphs that draw nothing but their cell's background.
bool blankGlyph(std::uint8_t character) { return character == 0x00 || character == 0x20 || character == 0xFF; }

// acsc: pairs of a VT100 line-drawing character and the terminal's own for it.
std::array<char, 128> lineDrawingCharacters(const std::string& pairs) {
    std::array<char, 128> drawn{};
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto vt100 = static_cast<unsigned char>(pairs[i]);
        const auto own = static_cast<unsigned char>(pairs[i + 1]);
        if (vt100 < drawn.size() && own > 0x20 && own < 0x7F) drawn[vt100] = static_cast<char>(own);
    }
    return drawn;
}


}  // namespace

// The adapter may be gone already (the machine ends before its screen): it is not touched here.
TerminalScreen::~TerminalScreen() {
    release();
    if (terminfo_ != nullptr) del_curterm(terminfo_);
}

// The terminal given back and its signals left to their defaults.
void TerminalScreen::release() {
    if (!taken_) return;
    taken_ = false;
    restoreTerminal();
    ::signal(SIGWINCH, SIG_DFL);
    ::signal(SIGTSTP, SIG_DFL);
    ::signal(SIGCONT, SIG_DFL);
    ::close(resizePipe[0]);
    ::close(resizePipe[1]);
    resizePipe[0] = resizePipe[1] = -1;
}

Outcome<Done> TerminalScreen::loadCapabilities() {
    int result = 0;
    if (setupterm(nullptr, fd_, &result) != OK) {
        const char* type = std::getenv("TERM");
        return Diagnostic{"", 0, std::string("the terminal type \"") + (type != nullptr ? type : "") + "\" is not known"};
    }
    terminfo_ = cur_term;
    Capabilities& c = capabilities_;
    c.clear = capability("clear");
    c.cursorAddress = capability("cup");
    c.normal = capability("sgr0");
    c.bold = capability("bold");
    c.blink = capability("blink");
    c.underline = capability("smul");
    c.reverse = capability("rev");
    c.foreground = capability("setaf");
    c.background = capability("setab");
    c.hideCursor = capability("civis");
    c.showCursor = capability("cnorm");
    c.enterScreen = capability("smcup");
    c.leaveScreen = capability("rmcup");
    c.enterLines = capability("smacs");
    c.leaveLines = capability("rmacs");
    c.enableLines = capability("enacs");
    if (!c.enterLines.empty() && !c.leaveLines.empty()) c.lineSet = lineDrawingCharacters(capability("acsc"));
    c.normalLeavesLines = !c.leaveLines.empty() && c.normal.find(c.leaveLines) != std::string::npos;
    c.colours = c.foreground.empty() || c.background.empty() ? 0 : tigetnum("colors");
    c.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    if (c.cursorAddress.empty()) return Diagnostic{"", 0, "the terminal cannot place its cursor"};
    return Done{};
}

Outcome<Done> TerminalScreen::start(pc::VideoAdapter& video, int fd, TerminalRestoreGuard& guard) {
    fd_ = fd;
    KORVEL_TRY(loadCapabilities());
    if (::pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) != 0) return Diagnostic{"", 0, "cannot watch the terminal's size"};
    struct sigaction action {};
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
    // A continue however the process was stopped (kill -STOP as well as Ctrl-Z): the terminal
    // may show anything by now, so it is drawn whole, as after a change of size.
    ::sigaction(SIGCONT, &action, nullptr);
    keyModeFd = fd;
    action.sa_handler = suspendOnStop;
    ::sigaction(SIGTSTP, &action, nullptr);
    taken_ = true;
    utf8_ = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
    const char* noColour = std::getenv("NO_COLOR");
    colourless_ = noColour != nullptr && noColour[0] != '\0';

    guard_ = &guard;
    rows_ = ROWS;
    setResetBytes();
    if (!enterKeyMode(fd)) return Diagnostic{"", 0, "cannot set the terminal's modes"};
    frame_.reserve(64 * 1024);
    appendCapability(frame_, capabilities_.enterScreen);
    appendCapability(frame_, capabilities_.enableLines);
    writeFrame();

    video_ = &video;
    resizePending = 1;  // reads the size
    video.setDisplaySink(this);
    changed_ = true;
    flush();
    return Done{};
}

// The bytes that undo the screen's set-up: normal attributes, the cursor shown, the normal screen
// back, or, on a terminal without one, the cursor on a new line below the last row, so that the
// shell goes on under the screen the program left.
void TerminalScreen::setResetBytes() {
    std::string reset;
    appendCapability(reset, capabilities_.normal);
    appendCapability(reset, capabilities_.leaveLines);
    appendCapability(reset, capabilities_.showCursor);
    if (!capabilities_.leaveScreen.empty()) {
        appendCapability(reset, capabilities_.leaveScreen);
    } else {
        appendCapability(reset, withParameters(capabilities_.cursorAddress, rows_ - 1, 0));
        reset += "\r\n";
    }
    const RestoringSignalsHeld held;
    guard_->setResetBytes(reset);
}

void TerminalScreen::pageChanged() { changed_ = true; }

void TerminalScreen::working(CoarseClock::time_point now) {
    // Told at every disk call: the usual answer, no frame due yet, comes first.
    if (now - lastFrame_ < FRAME_INTERVAL && !resizePending) return;
    if (video_ == nullptr) return;
    if (resizePending) checkResize();
    // A picture switched off stays as it was shown until it comes back on or a key is awaited.
    if (!changed_ || !video_->pictureOn()) return;
    flush();
}

void TerminalScreen::flush() {
    if (video_ == nullptr) return;
    if (resizePending) checkResize();
    if (!changed_) return;
    changed_ = false;
    if (tooSmall_ && tooSmallShown_) return;  // the message stands until the size changes
    lastFrame_ = CoarseClock::now();
    ++frames_;
    frame_.clear();
    if (tooSmall_) {
        buildTooSmallMessage();
    } else {
        buildFrame();
    }
    writeFrame();
}

void TerminalScreen::checkResize() {
    if (!resizePending || video_ == nullptr) return;
    resizePending = 0;
    drainResizePipe();
    if (resumePending) takeTerminalBack();
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else {
        rows_ = ROWS;
        columns_ = COLUMNS;
    }
    tooSmall_ = rows_ < ROWS || columns_ < COLUMNS;
    top_ = tooSmall_ ? 0 : (rows_ - ROWS) / 2;
    left_ = tooSmall_ ? 0 : (columns_ - COLUMNS) / 2;
    if (capabilities_.leaveScreen.empty()) setResetBytes();  // its last row has moved
    // What the terminal kept across the change is not known: everything is drawn again.
    shownValid_ = false;
    tooSmallShown_ = false;
    changed_ = true;
    flush();
}

int TerminalScreen::resizeDescriptor() const { return resizePipe[0]; }

void TerminalScreen::finish() {
    // Where the terminal's own screen comes back at once, the last one would not be seen.
    if (capabilities_.leaveScreen.empty()) flush();
    if (video_ != nullptr) video_->setDisplaySink(nullptr);
    video_ = nullptr;
    release();
}

// After a Ctrl-Z stop (the handler has set the modes again): the screen set up again; what the
// terminal shows and its state are not known, so the caller draws everything.
void TerminalScreen::takeTerminalBack() {
    resumePending = 0;
    frame_.clear();
    appendCapability(frame_, capabilities_.enterScreen);
    appendCapability(frame_, capabilities_.enableLines);
    writeFrame();
    frame_.clear();
    terminalRow_ = terminalColumn_ = -1;
    cursorShown_ = -1;
    renditionKnown_ = false;
    lineDrawing_ = -1;
}

bool TerminalScreen::drawnInMonochrome() const {
    return video_->kind() == pc::AdapterKind::COLOUR && (capabilities_.colours < 8 || colourless_);
}

bool TerminalScreen::shownBlank(std::uint8_t attribute) const {
    const CellStyle style = styleOf(attribute, video_->kind());
    // In colour, a foreground the colour of its background hides the character.
    return style.hidden || (drawnInMonochrome() && style.foreground == style.background);
}

TerminalScreen::Rendition TerminalScreen::renditionOf(std::uint8_t attribute, std::uint8_t character) const {
    const pc::AdapterKind adapter = video_->kind();
    const CellStyle style = styleOf(attribute, adapter);
    Rendition rendition;
    rendition.blink = style.blink;
    if (adapter == pc::AdapterKind::COLOUR && !drawnInMonochrome()) {
        // Sixteen colours show intensity as the bright colour, eight as bold.
        rendition.foreground = capabilities_.colours >= 16 ? style.foreground : style.foreground & 7;
        rendition.background = style.background;
        rendition.bold = capabilities_.colours < 16 && style.bold;
        return rendition;
    }
    rendition.bold = style.bold;
    rendition.underline = style.underline;
    rendition.reverse = style.reverse;
    if (adapter == pc::AdapterKind::COLOUR) {
        // A colour screen in the monochrome attributes, the terminal's own colours. A window is
        // its background (its filler the background with a black foreground, its text the same
        // background with another): one rule per background, so that text and filler look
        // alike. A light background is reversed (dark on light, as blue on white text), a dark
        // one not; blue text on a dark one is underlined (the monochrome adapter's 01h), where a
        // glyph shows; intensity is bold. So a highlight of light on dark stays apart from the
        // text around it.
        constexpr std::uint8_t BLUE = 4;
        rendition.reverse = lightBackground(style.background);
        rendition.underline = !rendition.reverse && (style.foreground & 7) == BLUE && !blankGlyph(character) &&
                              !shownBlank(attribute);
    }
    return rendition;
}

void TerminalScreen::moveTo(int row, int column) {
    if (row == terminalRow_ && column == terminalColumn_) return;
    appendCapability(frame_, withParameters(capabilities_.cursorAddress, row, column));
    terminalRow_ = row;
    terminalColumn_ = column;
}

void TerminalScreen::setRendition(const Rendition& rendition) {
    if (renditionKnown_ && rendition == rendition_) return;
    appendCapability(frame_, capabilities_.normal);
    if (capabilities_.normalLeavesLines) lineDrawing_ = 0;
    if (rendition.bold) appendCapability(frame_, capabilities_.bold);
    if (rendition.blink) appendCapability(frame_, capabilities_.blink);
    if (rendition.underline) appendCapability(frame_, capabilities_.underline);
    if (rendition.reverse) appendCapability(frame_, capabilities_.reverse);
    if (rendition.foreground >= 0) appendCapability(frame_, withParameters(capabilities_.foreground, rendition.foreground));
    if (rendition.background >= 0) appendCapability(frame_, withParameters(capabilities_.background, rendition.background));
    rendition_ = rendition;
    renditionKnown_ = true;
}

void TerminalScreen::setLineDrawing(bool on) {
    if (lineDrawing_ == (on ? 1 : 0)) return;
    appendCapability(frame_, on ? capabilities_.enterLines : capabilities_.leaveLines);
    lineDrawing_ = on ? 1 : 0;
}

// Only a 7-bit screen ever enters the line-drawing set.
void TerminalScreen::leaveLineDrawing() {
    if (!utf8_) setLineDrawing(false);
}

void TerminalScreen::appendGlyph(std::uint8_t character) {
    if (utf8_) {
        appendUtf8(frame_, cp437Glyph(character));
        return;
    }
    // Outside a UTF-8 locale only 7-bit bytes: the line-drawing set where the terminal has the
    // glyph, readable ASCII for the rest.
    const auto line = cp437LineDrawing(character);
    if (line && capabilities_.lineSet[static_cast<unsigned char>(*line)] != 0) {
        setLineDrawing(true);
        frame_ += capabilities_.lineSet[static_cast<unsigned char>(*line)];
        return;
    }
    leaveLineDrawing();
    frame_ += cp437Ascii(character);
}

void TerminalScreen::buildFrame() {
    const auto page = video_->page0();
    const bool pictureOn = video_->pictureOn();
    if (!shownValid_) {
        // The whole terminal cleared, also round the screen on a larger one.
        setRendition(Rendition{});
        appendCapability(frame_, capabilities_.clear);
        terminalRow_ = terminalColumn_ = -1;
    }
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const std::size_t cell = 2 * static_cast<std::size_t>(row * COLUMNS + column);
            // With the picture off the adapter shows nothing: blanks on black.
            const std::uint8_t character = pictureOn ? page[cell] : 0x20;
            const std::uint8_t attribute = pictureOn ? page[cell + 1] : 0x00;
            if (shownValid_ && shown_[cell] == character && shown_[cell + 1] == attribute) continue;
            shown_[cell] = character;
            shown_[cell + 1] = attribute;
            const int terminalRow = top_ + row;
            const int terminalColumn = left_ + column;
            const bool lastCell = terminalRow == rows_ - 1 && terminalColumn == columns_ - 1;
            if (lastCell && capabilities_.lastCellScrolls) continue;  // it would scroll the screen
            moveTo(terminalRow, terminalColumn);
            setRendition(renditionOf(attribute, character));
            appendGlyph(shownBlank(attribute) ? 0x20 : character);
            // After the terminal's last column its cursor position is its own affair.
            terminalColumn_ = terminalColumn + 1 < columns_ ? terminalColumn + 1 : -1;
        }
    }
    shownValid_ = true;
    leaveLineDrawing();
    placeCursor();
}

// The BIOS cursor where it stands; a cursor parked below the last row (or the picture switched
// off) is hidden, or, on a terminal that cannot hide it, rests in the terminal's bottom right
// cell, whatever was drawn last.
void TerminalScreen::placeCursor() {
    const CursorPosition at = video_->cursor();
    const bool visible = !tooSmall_ && video_->pictureOn() && at.row < ROWS && at.column < COLUMNS;
    if (visible) {
        moveTo(top_ + at.row, left_ + at.column);
    } else if (capabilities_.hideCursor.empty()) {
        moveTo(rows_ - 1, columns_ - 1);
    }
    if ((visible ? 1 : 0) != cursorShown_) {
        appendCapability(frame_, visible ? capabilities_.showCursor : capabilities_.hideCursor);
        cursorShown_ = visible ? 1 : 0;
    }
}

void TerminalScreen::buildTooSmallMessage() {
    setRendition(Rendition{});
    leaveLineDrawing();
    appendCapability(frame_, capabilities_.clear);
    terminalRow_ = terminalColumn_ = -1;
    const std::string message[] = {
        "KORVEL needs a terminal of at least 80 x 25.",
        "This one is " + std::to_string(columns_) + " x " + std::to_string(rows_) + ".",
    };
    for (int row = 0; row < 2 && row < rows_; ++row) {
        moveTo(row, 0);
        frame_ += message[row].substr(0, static_cast<std::size_t>(columns_ > 1 ? columns_ - 1 : 0));
        terminalColumn_ = -1;
    }
    placeCursor();
    shownValid_ = false;
    tooSmallShown_ = true;
}

void TerminalScreen::writeFrame() {
    const RestoringSignalsHeld held;
    std::size_t written = 0;
    while (written < frame_.size()) {
        const ssize_t count = ::write(fd_, frame_.data() + written, frame_.size() - written);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) break;  // the terminal has gone; the key reader notices
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace korvel::host
