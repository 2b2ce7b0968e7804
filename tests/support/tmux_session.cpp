// tmux driven from the tests through its command line.
#include "support/tmux_session.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvel {

namespace {

// Each operation on a pane runs the tmux client as a process of its own against a private socket,
// so the screen's state lives in the tmux server and comes back as text. Waiting means polling: a
// loop reads the screen, a /proc entry or a status file every POLL_INTERVAL and gives false or
// nullopt once LONGEST_WAIT has passed. KorvelInTmux has the pane's shell leave the exit status
// and terminal modes in files, while KorvelFromAShell types at a bash prompt and reads its answers
// off the screen.
constexpr auto LONGEST_WAIT = std::chrono::seconds(15);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(40);

// Compares whole words, not substrings: stty prints a mode that is off as "-echo", which contains
// "echo" but must not count as it.
bool hasWord(const std::string& text, const std::string& word) {
    std::istringstream words(text);
    for (std::string each; words >> each;) {
        if (each == word) return true;
    }
    return false;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so the word is closed, an escaped
        // quote added and the word reopened: it's becomes 'it'\''s'.
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string korvelEnvironment(const std::string& directory) {
    return "ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME=" + shellQuoted(directory + "/config");
}

TmuxSession::TmuxSession(const std::string& shellCommand, const std::string& terminalType, int columns, int rows)
    : socket_(directory_.path() + "/socket") {
    // The status line would take one of the rows from the pane, so it is turned off to leave the
    // program the full size asked for.
    const std::string config = directory_.write("tmux.conf", "set -g status off\nset -g default-terminal " +
                                                                 terminalType + "\n");
    tmux({"-f", config, "new-session", "-d", "-s", "korvel", "-x", std::to_string(columns), "-y",
          std::to_string(rows), shellCommand});
}

// Runs before the members are destroyed, while directory_ and the socket in it are still there to
// reach the server through.
TmuxSession::~TmuxSession() { tmux({"kill-server"}); }

ProcessResult TmuxSession::tmux(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"/usr/bin/env", "tmux", "-S", socket_});
    return runProcess(arguments, directory_.path());
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"send-keys", "-t", "korvel"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

// With -l tmux looks up no key names, so "Enter" is typed as five letters.
void TmuxSession::sendText(const std::string& text) { tmux({"send-keys", "-t", "korvel", "-l", text}); }

std::string TmuxSession::capture(bool attributes) const {
    std::vector<std::string> arguments{"capture-pane", "-p", "-t", "korvel"};
    if (attributes) arguments.push_back("-e");
    return tmux(arguments).standardOutput;
}

bool TmuxSession::waitForText(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
        // The capture has a newline after each row, so text that wraps from one row to the next is
        // not found.
        if (capture().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return false;
}

std::string TmuxSession::display(const std::string& format) const {
    // The newline tmux prints after the value is cut off below; childProcess builds a /proc path
    // from the bare number.
    std::string shown = tmux({"display-message", "-p", "-t", "korvel", format}).standardOutput;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", "korvel", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::recordOutput(const std::string& path) {
    tmux({"pipe-pane", "-O", "-t", "korvel", "cat >> " + shellQuoted(path)});
}

std::optional<int> TmuxSession::childProcess() {
    const std::string shell = display("#{pane_pid}");
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
        // The first thread of a process has the process's own number, hence the shell's number
        // twice. The list is empty until the shell has started something, and is opened afresh on
        // each turn to see the change.
        std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
        int child = 0;
        if (children >> child) return child;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return std::nullopt;
}

KorvelInTmux::KorvelInTmux(const std::string& binary, const std::string& machine,
                           const std::vector<std::string>& tail, const std::string& terminalType,
                           const std::vector<std::string>& options) {
    const std::string place = directory_.path();
    std::filesystem::create_directories(place + "/c");
    std::string command = "cd " + shellQuoted(place + "/c") + " && LANG=C.UTF-8 " + korvelEnvironment(place) + " " +
                          shellQuoted(binary) + " --machine " + shellQuoted(machine);
    for (const auto& option : options) command += " " + shellQuoted(option);
    command += " --";
    for (const auto& word : tail) command += " " + shellQuoted(word);
    // The status file is written last: once it is there, the modes are too.
    command += "; status=$?; stty -a > " + shellQuoted(place + "/stty") + "; echo $status > " +
               shellQuoted(place + "/status.new") + "; mv " + shellQuoted(place + "/status.new") + " " +
               shellQuoted(place + "/status") + "; exec sleep 600";
    // The rename makes the status appear complete or not at all, so exitStatus cannot read a
    // half-written one. The final sleep keeps the pane open, with korvel's last screen still there
    // to capture.
    session_.emplace(command, terminalType);
}

void KorvelInTmux::terminate() {
    // Only korvel gets the signal; the shell lives on to record the status, 128 + 15 = 143 if the
    // signal ended it.
    if (const auto korvel = session_->childProcess()) ::kill(*korvel, SIGTERM);
}

std::optional<int> KorvelInTmux::exitStatus() {
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
        std::istringstream status(directory_.read("status"));
        int value = 0;
        if (status >> value) return value;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return std::nullopt;
}

std::string KorvelInTmux::terminalModes() {
    // Called only for its wait: the modes are complete once the status is there.
    exitStatus();
    return directory_.read("stty");
}

// Without startup files and with PS1 set, the prompt is exactly the text that atThePrompt looks
// for.
KorvelFromAShell::KorvelFromAShell(const std::string& binary, const std::string& machine, const std::string& terminalType)
    : binary_(binary), machine_(machine), pane_("env PS1='prompt> ' bash --norc --noprofile -i", terminalType) {
    place_.write("c/.keep", "");
}

bool KorvelFromAShell::start(const std::vector<std::string>& options) {
    if (!atThePrompt()) return false;
    std::string command = "cd " + shellQuoted(place_.path() + "/c") + " && LANG=C.UTF-8 " +
                          korvelEnvironment(place_.path()) + " " + shellQuoted(binary_) + " --machine " +
                          shellQuoted(machine_);
    for (const auto& option : options) command += " " + shellQuoted(option);
    pane_.sendText(command);
    pane_.sendKeys({"Enter"});
    return pane_.waitForText("PRESS ANY KEY TO CONTINUE.");
}

bool KorvelFromAShell::atThePrompt() {
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_WAIT;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string shown = pane_.capture();
        while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
        // With trailing blanks and empty rows gone, the prompt must end the screen, so "prompt>
        // cd" with a command typed after it does not match.
        if (shown == "prompt>" || shown.ends_with("\nprompt>")) return true;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return false;
}

bool KorvelFromAShell::statusIs(int status) {
    if (!atThePrompt()) return false;
    // $? belongs to the last command, so nothing else may be run in between. The typed line itself
    // shows "ended $?", which cannot match the number waited for.
    pane_.sendText("echo \"ended $?\"");
    pane_.sendKeys({"Enter"});
    return pane_.waitForText("ended " + std::to_string(status));
}

bool inNormalMode(const std::string& sttyOutput) {
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "ixon", "opost"}) {
        if (!hasWord(sttyOutput, mode)) return false;
    }
    return true;
}

}  // namespace korvel
