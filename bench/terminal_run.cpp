#include "terminal_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The bytes of a %output notification's value: tmux writes bytes below 32 and the backslash
// as a backslash and three octal digits.
std::string decodedOutput(const std::string& value) {
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 3 < value.size()) {
            bytes += static_cast<char>(std::strtol(value.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            bytes += value[i];
        }
    }
    return bytes;
}

// A tmux server of its own with one control-mode client, talked to through two pipes; its one
// pane stays when its command ends, ready for the next.
class ControlClient {
public:
    ControlClient() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-tmux-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        directory_ = pattern;
        std::ofstream(directory_ + "/tmux.conf") << "set -g status off\nset -g remain-on-exit on\nset -g default-terminal tmux-256color\n";
        int toTmux[2];
        int fromTmux[2];
        if (::pipe2(toTmux, O_CLOEXEC) != 0 || ::pipe2(fromTmux, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ < 0) throw std::runtime_error("fork");
        if (child_ == 0) {
            ::dup2(toTmux[0], 0);
            ::dup2(fromTmux[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            const std::string socket = directory_ + "/socket";
            const std::string config = directory_ + "/tmux.conf";
            ::execlp("tmux", "tmux", "-S", socket.c_str(), "-f", config.c_str(), "-C", "new-session", "-s", "bench",
                     "-x", "80", "-y", "25", "cat", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toTmux[0]);
        ::close(fromTmux[1]);
        commands_ = ::fdopen(toTmux[1], "w");
        notifications_ = ::fdopen(fromTmux[0], "r");
        send("refresh-client -C 80x25");
    }
    ~ControlClient() {
        send("kill-server");
        std::fclose(commands_);
        std::fclose(notifications_);
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        std::filesystem::remove_all(directory_);
    }

    const std::string& directory() const { return directory_; }

    void send(const std::string& command) {
        std::fputs((command + "\n").c_str(), commands_);
        std::fflush(commands_);
    }

    // The pane's output up to the next notification of it; false when tmux has ended.
    bool nextOutput(std::string& bytes) {
        char* line = nullptr;
        std::size_t capacity = 0;
        bool got = false;
        while (::getline(&line, &capacity, notifications_) > 0) {
            const std::string text(line);
            const std::string prefix = "%output %0 ";
            if (text.rfind(prefix, 0) != 0) continue;
            bytes = decodedOutput(text.substr(prefix.size(), text.size() - prefix.size() - 1));
            got = true;
            break;
        }
        std::free(line);
        return got;
    }

private:
    std::string directory_;
    pid_t child_ = -1;
    std::FILE* commands_ = nullptr;
    std::FILE* notifications_ = nullptr;
};

}  // namespace

double runInTmux(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    static ControlClient tmux;
    // The command goes to the pane as a script, out of reach of tmux's own quoting.
    std::string command = "cd " + shellQuoted(workingDirectory) + " && exec";
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    std::ofstream(tmux.directory() + "/run.sh") << command << "\n";
    // The program's last bytes as it quits: the terminal's own screen back.
    const std::string leftScreen = "\033[?1049l";
    const auto start = std::chrono::steady_clock::now();
    tmux.send("respawn-pane -k -t bench \"sh " + tmux.directory() + "/run.sh\"");
    // The main menu comes only after the run; a frame is sent when the program waits for a key.
    std::string seen;
    bool quitSent = false;
    for (std::string bytes; tmux.nextOutput(bytes);) {
        seen = seen.substr(seen.size() > 64 ? seen.size() - 64 : 0) + bytes;
        if (!quitSent && seen.find("MAIN") != std::string::npos) {
            tmux.send("send-keys -t bench F8");
            quitSent = true;
            seen.clear();
        } else if (quitSent && seen.find(leftScreen) != std::string::npos) {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    throw std::runtime_error("tmux ended before the run did");
}

}  // namespace bench
