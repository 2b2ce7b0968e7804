#include "platform/host/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>

#include "platform/host/image_file.h"
#include "platform/host/terminal_restore.h"

namespace korvel::host {

namespace {

constexpr std::array<int, 4> STOP_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, STOP_SIGNALS.size()> previousActions{};
std::array<bool, STOP_SIGNALS.size()> handled{};

// The action `signal` had before the guard, taken again.
void putBackAction(int signal) {
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        if (STOP_SIGNALS[i] == signal && handled[i]) ::sigaction(signal, &previousActions[i], nullptr);
    }
}

void onStopSignal(int signal) {
    restoreTerminal();
    // An image the program is working in ends the process as its call returns.
    if (ImageFile::keepWorkOnStopSignal(signal)) return;
    // The signal, blocked while its handler runs, comes again as the handler returns.
    putBackAction(signal);
    ::raise(signal);
}

}  // namespace

StopSignalGuard::StopSignalGuard() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        // The other stop signals wait while one is handled: the work is done once.
        sigaddset(&action.sa_mask, STOP_SIGNALS[i]);
    }
    // A stop signal that came while a handler is put in, before its earlier action is known,
    // would find nothing to put back and raise itself for ever: they wait until all are in.
    sigset_t waiting;
    ::sigprocmask(SIG_BLOCK, &action.sa_mask, &waiting);
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        struct sigaction before {};
        ::sigaction(STOP_SIGNALS[i], nullptr, &before);
        if (before.sa_handler == SIG_IGN) continue;  // as under nohup: the caller wants it ignored
        handled[i] = ::sigaction(STOP_SIGNALS[i], &action, &previousActions[i]) == 0;
    }
    ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
}

StopSignalGuard::~StopSignalGuard() {
    for (std::size_t i = 0; i < STOP_SIGNALS.size(); ++i) {
        if (handled[i]) ::sigaction(STOP_SIGNALS[i], &previousActions[i], nullptr);
        handled[i] = false;
    }
}

void endByStopSignal(int signal) noexcept {
    putBackAction(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // An earlier action that returns (a tool's own handler) still ends the process.
    ::_exit(128 + signal);
}

}  // namespace korvel::host
