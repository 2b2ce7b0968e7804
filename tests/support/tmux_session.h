// The terminal itself under test: a tmux server of its own with one pane of 80 x 25, keys sent
// as a terminal sends them (send-keys), the screen read back (capture-pane), and, for the korvel
// binary, what the terminal was left like when it ended.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {

class TmuxSession {
public:
    // Starts `shellCommand` (run by sh) in a new detached session of `columns` x `rows` cells,
    // with TERM `terminalType` in the pane.
    TmuxSession(const std::string& shellCommand, const std::string& terminalType = "screen", int columns = 80,
                int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys by tmux's names ("Enter", "F1", "S-F2", "Up", "Escape", "M-t") or, literally, text.
    void sendKeys(const std::vector<std::string>& keys);
    void sendText(const std::string& text);
    // The pane's text, one line a row; with `attributes`, with its escape sequences.
    std::string capture(bool attributes = false) const;
    // Waits (a few seconds at most) until the pane shows `text`; false if it never does.
    bool waitForText(std::string_view text);
    // A tmux format of the pane, e.g. "#{cursor_flag}".
    std::string display(const std::string& format) const;
    void resize(int columns, int rows);
    // Everything written to the pane from now on is appended to the file at `path`.
    void recordOutput(const std::string& path);
    // The process the pane's shell started, once it runs.
    std::optional<int> childProcess();

private:
    ProcessResult tmux(std::vector<std::string> arguments) const;

    TemporaryDirectory directory_;
    std::string socket_;
};

// The korvel binary run in a tmux pane on a machine directory, with `options` before the command
// tail; when it ends, the pane's shell records its exit status and `stty -a` of the terminal it
// left behind.
class KorvelInTmux {
public:
#ifdef KORVEL_BINARY
    explicit KorvelInTmux(const std::string& machine, const std::vector<std::string>& tail = {},
                          const std::string& terminalType = "screen", const std::vector<std::string>& options = {})
        : KorvelInTmux(KORVEL_BINARY, machine, tail, terminalType, options) {}
#endif
    KorvelInTmux(const std::string& binary, const std::string& machine, const std::vector<std::string>& tail,
                 const std::string& terminalType, const std::vector<std::string>& options = {});

    TmuxSession& pane() { return *session_; }
    // Sends SIGTERM to korvel.
    void terminate();
    // Waits for korvel to end; its exit status as the shell saw it (128 + N after signal N).
    std::optional<int> exitStatus();
    // `stty -a` of the pane after korvel ended.
    std::string terminalModes();

private:
    TemporaryDirectory directory_;
    std::optional<TmuxSession> session_;
};

// An interactive shell in a tmux pane (job control: Ctrl-Z and fg work as a user has them), from
// which korvel is started as a user starts it, on a machine directory.
class KorvelFromAShell {
public:
#ifdef KORVEL_BINARY
    explicit KorvelFromAShell(const std::string& machine, const std::string& terminalType = "screen")
        : KorvelFromAShell(KORVEL_BINARY, machine, terminalType) {}
#endif
    KorvelFromAShell(const std::string& binary, const std::string& machine, const std::string& terminalType);

    TmuxSession& pane() { return pane_; }
    // Types the command line that starts korvel with `options`; true once its title screen shows.
    bool start(const std::vector<std::string>& options = {});
    // Waits (a few seconds at most) until the shell's prompt is the pane's last line.
    bool atThePrompt();
    // Whether the shell gives `status` as the exit status of the command before, once it has ended.
    bool statusIs(int status);

private:
    std::string binary_;
    std::string machine_;
    TemporaryDirectory place_;
    TmuxSession pane_;
};

// `text` as one word for sh.
std::string shellQuoted(const std::string& text);

// The environment every korvel under tmux gets: leak checks off (a sanitizer build's leak
// checker cannot run under a stopped or signalled process) and its config place in `directory`.
std::string korvelEnvironment(const std::string& directory);

// Whether `stty -a` shows a terminal in its normal (cooked) modes: line editing, echo, signals,
// CR to NL on input.
bool inNormalMode(const std::string& sttyOutput);

}  // namespace korvel
