// Reading the terminal's bytes straight from its descriptor (ncurses' getch would refresh the
// screen behind the renderer) and decoding them into keys.
#include "platform/host/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace korvel::host {

TerminalKeys::TerminalKeys(int fd, TerminalScreen& screen) : fd_(fd), screen_(screen) {}

TerminalKeys::Readiness TerminalKeys::waitForInput(int timeoutMilliseconds) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {screen_.resizeDescriptor(), POLLIN, 0}};
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    const int ready = ::poll(watched, count, timeoutMilliseconds);
    if (ready < 0) return errno == EINTR ? Readiness::RESIZE : Readiness::NOTHING;
    if (ready == 0) return Readiness::NOTHING;
    if (watched[0].revents != 0) return Readiness::INPUT;  // bytes, or a hang-up that the read sees
    return Readiness::RESIZE;
}

void TerminalKeys::readInput() {
    if (pendingLength_ == pending_.size()) return;
    const ssize_t count = ::read(fd_, pending_.data() + pendingLength_, pending_.size() - pendingLength_);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (count <= 0) {
        // The terminal has gone away: end as a hang-up does.
        std::raise(SIGHUP);
        return;
    }
    if (pendingLength_ == 0) pendingSince_ = std::chrono::steady_clock::now();
    pendingLength_ += static_cast<std::size_t>(count);
}

bool TerminalKeys::escapeDelayPassed(std::chrono::steady_clock::time_point now) const {
    return now - pendingSince_ >= ESCAPE_DELAY;
}

std::optional<Key> TerminalKeys::decodePending(InputEnd end) {
    while (pendingLength_ > 0) {
        // A full buffer can wait for nothing more.
        const InputEnd decodeEnd = pendingLength_ == pending_.size() ? InputEnd::NOTHING_FOLLOWS : end;
        const DecodedInput decoded = decodeKey(std::span(pending_.data(), pendingLength_), decodeEnd);
        if (decoded.consumed == 0) return std::nullopt;
        std::memmove(pending_.data(), pending_.data() + decoded.consumed, pendingLength_ - decoded.consumed);
        pendingLength_ -= decoded.consumed;
        pendingSince_ = std::chrono::steady_clock::now();
        if (decoded.key) return decoded.key;
    }
    return std::nullopt;
}

Key TerminalKeys::waitForKey() {
    screen_.flush();
    for (;;) {
        const InputEnd end = pendingLength_ > 0 && escapeDelayPassed(std::chrono::steady_clock::now()) ? InputEnd::NOTHING_FOLLOWS
                                                                       : InputEnd::MORE_MAY_FOLLOW;
        if (const auto key = decodePending(end)) {
            if (!screen_.tooSmall()) return *key;
            continue;
        }
        int timeout = -1;
        if (pendingLength_ > 0) {
            const auto waited = std::chrono::steady_clock::now() - pendingSince_;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ESCAPE_DELAY - waited);
            timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        switch (waitForInput(timeout)) {
            case Readiness::INPUT: readInput(); break;
            case Readiness::RESIZE: screen_.checkResize(); break;
            case Readiness::NOTHING: break;
        }
    }
}

std::optional<Key> TerminalKeys::pollKey() {
    // The program polls between pieces of work, whose frames the host clock sees to: a poll
    // draws nothing. The coarse clock times the look at the terminal; the Escape delay, needed
    // only while a key's bytes are waiting, keeps the precise clock.
    const auto now = CoarseClock::now();
    if (now - lastLook_ >= POLL_INTERVAL) {
        lastLook_ = now;
        if (waitForInput(0) == Readiness::INPUT) readInput();
    }
    if (pendingLength_ == 0) return std::nullopt;
    return decodePending(escapeDelayPassed(std::chrono::steady_clock::now()) ? InputEnd::NOTHING_FOLLOWS
                                                                              : InputEnd::MORE_MAY_FOLLOW);
}

}  // namespace korvel::host
