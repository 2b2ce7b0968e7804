/*
 * Opens a pseudo-terminal pair and plays the person at the keyboard and screen: bytes written to
 * the master arrive as input on the terminal side, and what is written to the terminal side is
 * read back from the master. Both descriptors belong to the object and are closed with it. If a
 * step of the opening fails, terminal_ stays at -1 and ok() is false.
 */
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace korvel {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
}

PseudoTerminal::~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t written = ::write(master_, bytes.data(), bytes.size());
}

std::string PseudoTerminal::takeOutput() const {
    static constexpr std::string_view MARK = "<end of output>";
    // The mark queues up behind the earlier output, so once it is read, all of that output has
    // been read too.
    [[maybe_unused]] const ssize_t written = ::write(terminal_, MARK.data(), MARK.size());
    std::string output;
    pollfd watched{master_, POLLIN, 0};
    // A few seconds at most: output that never comes is an empty or cut answer, not a hang.
    while (::poll(&watched, 1, 5000) > 0) {
        char buffer[4096];
        const ssize_t count = ::read(master_, buffer, sizeof buffer);
        if (count <= 0) break;
        output.append(buffer, static_cast<std::size_t>(count));
        // Searches the whole output, not just the new piece, because the mark can be split between
        // two reads.
        const std::size_t at = output.find(MARK);
        if (at != std::string::npos) return output.substr(0, at);
    }
    return output;
}

bool PseudoTerminal::inNormalMode() const {
    termios modes{};
    ::tcgetattr(terminal_, &modes);
    return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG);
}

void PseudoTerminal::makeRaw() const {
    termios modes{};
    ::tcgetattr(terminal_, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(terminal_, TCSANOW, &modes);
}

}  // namespace korvel
