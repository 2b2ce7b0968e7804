// Drawing page 0 in the terminal: frames of terminfo sequences and UTF-8 glyphs.
#include "platform/host/terminal_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/host/terminal_glyphs.h"

namespace korvel::host {

namespace {

constexpr int ROWS = pc::TEXT_ROWS;
constexpr int COLUMNS = pc::TEXT_COLUMNS;

// A change of the terminal's size arrives as SIGWINCH; its handler can reach only static
// storage, so it raises a flag and wakes a waiting key read through a pipe.
volatile std::sig_atomic_t resizePending = 0;
int resizePipe[2] = {-1, -1};

void noteResize(int) {
    resizePending = 1;
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(resizePipe[1], &wake, 1);
}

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

// Keys reach TerminalKeys byte for byte: no line editing, no echo, Enter as CR, all eight bits,
// no flow control; Ctrl-C still interrupts, Ctrl-Z does not suspend (the screen would be lost).
bool enterKeyMode(int fd) {
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) return false;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON);
    modes.c_cflag |= CS8;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    return ::tcsetattr(fd, TCSANOW, &modes) == 0;
}

}  // namespace

// The adapter may be gone already (the machine ends before its screen): it is not touched here.
TerminalScreen::~TerminalScreen() {
    if (video_ != nullptr) {
        restoreTerminal();
        ::signal(SIGWINCH, SIG_DFL);
        ::close(resizePipe[0]);
        ::close(resizePipe[1]);
        resizePipe[0] = resizePipe[1] = -1;
    }
    if (terminfo_ != nullptr) del_curterm(terminfo_);
}

bool TerminalScreen::loadCapabilities(std::string& error) {
    int result = 0;
    if (setupterm(nullptr, fd_, &result) != OK) {
        const char* type = std::getenv("TERM");
        error = std::string("the terminal type \"") + (type != nullptr ? type : "") + "\" is not known";
        return false;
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
    c.colours = c.foreground.empty() || c.background.empty() ? 0 : tigetnum("colors");
    c.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    if (c.cursorAddress.empty()) {
        error = "the terminal cannot place its cursor";
        return false;
    }
    return true;
}

bool TerminalScreen::start(pc::VideoAdapter& video, int fd, TerminalRestoreGuard& guard, std::string& error) {
    fd_ = fd;
    if (!loadCapabilities(error)) return false;
    if (::pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "cannot watch the terminal's size";
        return false;
    }
    struct sigaction action {};
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);

    std::string reset = capabilities_.normal + capabilities_.showCursor;
    if (!capabilities_.leaveScreen.empty()) {
        reset += capabilities_.leaveScreen;
    } else {
        reset += withParameters(capabilities_.cursorAddress, ROWS - 1, 0) + "\r\n";
    }
    guard.setResetBytes(reset);
    if (!enterKeyMode(fd)) {
        error = "cannot set the terminal's modes";
        return false;
    }
    frame_.reserve(64 * 1024);
    frame_ = capabilities_.enterScreen;
    writeFrame();

    video_ = &video;
    resizePending = 1;  // reads the size
    video.setDisplaySink(this);
    changed_ = true;
    flush();
    return true;
}

void TerminalScreen::pageChanged() { changed_ = true; }

void TerminalScreen::flushIfDue(std::chrono::steady_clock::time_point now) {
    if (video_ == nullptr) return;
    if (resizePending) checkResize();
    // A picture switched off stays as it was shown until it comes back on or a key is awaited.
    if (!changed_ || !video_->pictureOn()) return;
    if (now - lastFrame_ < FRAME_INTERVAL) return;
    flush();
}

void TerminalScreen::flush() {
    if (video_ == nullptr) return;
    if (resizePending) checkResize();
    if (!changed_) return;
    changed_ = false;
    lastFrame_ = std::chrono::steady_clock::now();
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
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else {
        rows_ = ROWS;
        columns_ = COLUMNS;
    }
    tooSmall_ = rows_ < ROWS || columns_ < COLUMNS;
    // What the terminal kept across the change is not known: everything is drawn again.
    shownValid_ = false;
    changed_ = true;
    flush();
}

int TerminalScreen::resizeDescriptor() const { return resizePipe[0]; }

TerminalScreen::Rendition TerminalScreen::renditionOf(std::uint8_t attribute) const {
    const pc::AdapterKind adapter = video_->kind();
    const CellStyle style = styleOf(attribute, adapter);
    Rendition rendition;
    rendition.blink = style.blink;
    if (adapter == pc::AdapterKind::COLOUR && capabilities_.colours >= 8) {
        // Sixteen colours show intensity as the bright colour, eight as bold.
        rendition.foreground = capabilities_.colours >= 16 ? style.foreground : style.foreground & 7;
        rendition.background = style.background;
        rendition.bold = capabilities_.colours < 16 && style.bold;
        return rendition;
    }
    // Monochrome, or a terminal without colours: its own colours, with a coloured background
    // shown reversed.
    rendition.bold = style.bold;
    rendition.underline = style.underline;
    rendition.reverse = adapter == pc::AdapterKind::COLOUR ? style.background != 0 : style.reverse;
    return rendition;
}

void TerminalScreen::moveTo(int row, int column) {
    if (row == terminalRow_ && column == terminalColumn_) return;
    frame_ += withParameters(capabilities_.cursorAddress, row, column);
    terminalRow_ = row;
    terminalColumn_ = column;
}

void TerminalScreen::setRendition(const Rendition& rendition) {
    if (renditionKnown_ && rendition == rendition_) return;
    frame_ += capabilities_.normal;
    if (rendition.bold) frame_ += capabilities_.bold;
    if (rendition.blink) frame_ += capabilities_.blink;
    if (rendition.underline) frame_ += capabilities_.underline;
    if (rendition.reverse) frame_ += capabilities_.reverse;
    if (rendition.foreground >= 0) frame_ += withParameters(capabilities_.foreground, rendition.foreground);
    if (rendition.background >= 0) frame_ += withParameters(capabilities_.background, rendition.background);
    rendition_ = rendition;
    renditionKnown_ = true;
}

void TerminalScreen::buildFrame() {
    const auto page = video_->page0();
    const bool pictureOn = video_->pictureOn();
    if (!shownValid_) {
        setRendition(Rendition{});
        frame_ += capabilities_.clear;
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
            const bool lastCell = row == ROWS - 1 && column == COLUMNS - 1;
            if (lastCell && capabilities_.lastCellScrolls && rows_ == ROWS) continue;  // it would scroll the screen
            moveTo(row, column);
            setRendition(renditionOf(attribute));
            const bool hidden = styleOf(attribute, video_->kind()).hidden;
            appendUtf8(frame_, hidden ? U' ' : cp437Glyph(character));
            // After the last column the terminal's cursor position is its own affair.
            terminalColumn_ = column + 1 < COLUMNS ? column + 1 : -1;
        }
    }
    shownValid_ = true;

    const CursorPosition at = video_->cursor();
    // A cursor parked below the last row (or the picture switched off) is not shown.
    const bool visible = pictureOn && at.row < ROWS && at.column < COLUMNS;
    if (visible) moveTo(at.row, at.column);
    if ((visible ? 1 : 0) != cursorShown_) {
        frame_ += visible ? capabilities_.showCursor : capabilities_.hideCursor;
        cursorShown_ = visible ? 1 : 0;
    }
}

void TerminalScreen::buildTooSmallMessage() {
    setRendition(Rendition{});
    frame_ += capabilities_.clear;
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
    if (cursorShown_ != 0) frame_ += capabilities_.hideCursor;
    cursorShown_ = 0;
    shownValid_ = false;
}

void TerminalScreen::writeFrame() {
    std::size_t written = 0;
    while (written < frame_.size()) {
        const ssize_t count = ::write(fd_, frame_.data() + written, frame_.size() - written);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) break;  // the terminal has gone; the key reader notices
        written += static_cast<std::size_t>(count);
    }
}

}  // namespace korvel::host
