// The one restore function and the state it needs. A signal handler can reach nothing but
// static storage, so the saved modes and the reset bytes live here, in fixed arrays.
#include "platform/host/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace korvel::host {

namespace {

struct SavedTerminal {
    int fd = -1;
    termios modes{};
    std::array<char, 256> resetBytes{};
    std::size_t resetLength = 0;
    std::atomic<bool> pending{false};  // true from the guard's start until the first restore
    bool handlersInstalled = false;
};

SavedTerminal saved;
std::terminate_handler previousTerminate = nullptr;

// The ways a crash ends the process. A signal that asks it to stop is the stop-signal guard's,
// which puts the terminal back too.
constexpr std::array<int, 5> FATAL_SIGNALS = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
std::array<struct sigaction, FATAL_SIGNALS.size()> previousActions{};

void restoreOnSignal(int signal) {
    restoreTerminal();
    // The action there was before (the default one, unless a tool such as a sanitizer installed
    // its own) takes the signal again when this handler returns.
    for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
        if (FATAL_SIGNALS[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
    }
    std::raise(signal);
}

void restoreOnTerminate() {
    restoreTerminal();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void restoreAtExit() { restoreTerminal(); }

}  // namespace

void restoreTerminal() noexcept {
    if (!saved.pending.exchange(false)) return;
    std::size_t written = 0;
    while (written < saved.resetLength) {
        const ssize_t count = ::write(saved.fd, saved.resetBytes.data() + written, saved.resetLength - written);
        if (count <= 0) break;
        written += static_cast<std::size_t>(count);
    }
    ::tcsetattr(saved.fd, TCSANOW, &saved.modes);
}

void rearmTerminalRestore() noexcept {
    if (saved.handlersInstalled) saved.pending = true;
}

TerminalRestoreGuard::TerminalRestoreGuard(int fd) {
    saved.fd = fd;
    saved.resetLength = 0;
    if (::tcgetattr(fd, &saved.modes) != 0) return;  // not a terminal: nothing to put back
    saved.pending = true;
    static const bool registered = std::atexit(restoreAtExit) == 0;
    (void)registered;
    saved.handlersInstalled = true;
    previousTerminate = std::set_terminate(restoreOnTerminate);
    struct sigaction action {};
    action.sa_handler = restoreOnSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) {
        ::sigaction(FATAL_SIGNALS[i], &action, &previousActions[i]);
    }
}

TerminalRestoreGuard::~TerminalRestoreGuard() {
    restoreTerminal();
    if (!saved.handlersInstalled) return;  // not a terminal: nothing was installed
    saved.handlersInstalled = false;
    for (std::size_t i = 0; i < FATAL_SIGNALS.size(); ++i) ::sigaction(FATAL_SIGNALS[i], &previousActions[i], nullptr);
    std::set_terminate(previousTerminate);
}

void TerminalRestoreGuard::setResetBytes(std::string_view bytes) {
    const std::size_t length = bytes.size() < saved.resetBytes.size() ? bytes.size() : saved.resetBytes.size();
    saved.resetLength = 0;
    bytes.copy(saved.resetBytes.data(), length);
    saved.resetLength = length;
}

}  // namespace korvel::host
