// Putting the terminal back as the program found it, on every way out: a normal end, an error
// that unwinds, std::terminate, exit, a crash, and (through the stop-signal guard) SIGINT,
// SIGTERM, SIGHUP and SIGQUIT.
#pragma once

#include <string_view>

namespace korvel::host {

// Restores the modes saved by the guard and writes its reset bytes. Runs its work once however
// often it is called, and is safe in a signal handler.
void restoreTerminal() noexcept;

// After the terminal was given back for a stop (Ctrl-Z) and taken again: restoreTerminal does its
// work once more. Safe in a signal handler.
void rearmTerminalRestore() noexcept;

// The terminal is one per process, so this guard is too: it keeps what restoreTerminal needs.
class TerminalRestoreGuard {
public:
    // Saves the modes of the terminal on `fd` and installs restoreTerminal for atexit,
    // std::terminate and the crash signals; each of those signals then goes on to the action it
    // had before (its default action: the process ends).
    explicit TerminalRestoreGuard(int fd);
    ~TerminalRestoreGuard();
    TerminalRestoreGuard(const TerminalRestoreGuard&) = delete;
    TerminalRestoreGuard& operator=(const TerminalRestoreGuard&) = delete;

    // The bytes that undo the screen's set-up (normal attributes, the cursor shown, the normal
    // screen buffer), written before the modes are restored. Longer ones are cut.
    void setResetBytes(std::string_view bytes);
};

}  // namespace korvel::host
