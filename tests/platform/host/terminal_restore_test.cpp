// The terminal comes back in its normal modes, once, on every way out of the program: tested on
// a pseudo-terminal with the program's way out taken in a child process.
#include "platform/host/terminal_restore.h"
#include "platform/host/stop_signals.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "support/pseudo_terminal.h"

namespace korvel::host {
namespace {

constexpr const char* RESET = "\x1b[0m\x1b[?25h";

#ifdef __SANITIZE_ADDRESS__
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

TEST(HostTerminalRestore, RestoresOnceHoweverOftenCalled) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    {
        TerminalRestoreGuard guard(pty.terminal());
        guard.setResetBytes(RESET);
        pty.makeRaw();
        ASSERT_FALSE(pty.inNormalMode());
        restoreTerminal();
        EXPECT_TRUE(pty.inNormalMode());
        pty.makeRaw();
        restoreTerminal();  // a second call (and the guard's end) must not touch the terminal again
    }
    EXPECT_FALSE(pty.inNormalMode());
    EXPECT_EQ(pty.takeOutput(), RESET);
}

TEST(HostTerminalRestore, EveryWayOutOfTheProcessPutsTheTerminalBack) {
    const struct {
        std::string way;
        std::function<void()> leave;
        int signal;  // 0: a normal exit with status 7
    } cases[] = {
        {"SIGINT", [] { std::raise(SIGINT); }, SIGINT},
        {"SIGTERM", [] { std::raise(SIGTERM); }, SIGTERM},
        {"SIGHUP", [] { std::raise(SIGHUP); }, SIGHUP},
        {"SIGQUIT", [] { std::raise(SIGQUIT); }, SIGQUIT},
        {"SIGSEGV", [] { std::raise(SIGSEGV); }, SIGSEGV},
        {"std::terminate", [] { std::terminate(); }, SIGABRT},
        {"exit with the guard alive", [] { std::exit(7); }, 0},
    };
    for (const auto& c : cases) {
        PseudoTerminal pty;
        ASSERT_TRUE(pty.ok());
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0};  // SIGQUIT and SIGABRT would dump core
            ::setrlimit(RLIMIT_CORE, &noCore);
            // As the program has them: the stop signals' guard and the terminal's.
            const auto* stops = new StopSignalGuard;
            auto* guard = new TerminalRestoreGuard(pty.terminal());
            guard->setResetBytes(RESET);
            pty.makeRaw();
            c.leave();
            delete stops;
            ::_exit(99);  // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.signal == SIGSEGV && SANITIZED) {
            // The sanitizer's own handler, which was there before, reports the crash and exits.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 99) << status;
        } else if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.way << ": status " << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << c.way << ": status " << status;
        }
        EXPECT_TRUE(pty.inNormalMode()) << c.way;
        EXPECT_EQ(pty.takeOutput(), RESET) << c.way;
    }
}

}  // namespace
}  // namespace korvel::host
