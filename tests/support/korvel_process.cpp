// Child processes for the end-to-end tests.
#include "support/korvel_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvel {

namespace {

// Counted once from the start of a runProcess call; processes from startProcess have no such
// limit.
constexpr auto LONGEST_RUN = std::chrono::minutes(3);

// Starts a child process: input from /dev/null, output and errors to the descriptors given
// (/dev/null for -1).
pid_t spawn(const std::vector<std::string>& arguments, const std::string& workingDirectory,
            const std::vector<std::string>& environment, int output, int errors) {
    // putenv keeps the pointer it is given and takes writable characters, so the child needs
    // strings of its own that last until execv.
    std::vector<std::string> variables = environment;
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // The pipe ends are close-on-exec, but the copies dup2 makes at 1 and 2 are not, so those
        // alone reach the new program.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(output >= 0 ? output : null, 1);
        ::dup2(errors >= 0 ? errors : null, 2);
        // Exit status 126 means the directory could not be entered, 127 that execv came back,
        // which it does only on failure. execv does not search the PATH, so the first argument has
        // to be a path. _exit leaves the parent's buffered output and exit handlers alone.
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
        // Set in order, so a later entry replaces an earlier one of the same name.
        for (auto& variable : variables) ::putenv(variable.data());
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // With an error code given, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::write(const std::string& name, const std::string& contents) const {
    const std::filesystem::path file = std::filesystem::path(path_) / name;
    // Lets `name` contain subdirectories that do not exist yet.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << contents;
    return file.string();
}

std::string TemporaryDirectory::read(const std::string& name) const {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         const std::vector<std::string>& environment) {
    ProcessResult result;
    int output[2];
    int errors[2];
    if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) {
        result.standardError = "cannot make pipes";
        return result;
    }
    // The parent closes its copies of the write ends straight after the start. While it held one
    // open, the reads below would never meet the end of the stream.
    const pid_t child = spawn(arguments, workingDirectory, environment, output[1], errors[1]);
    ::close(output[1]);
    ::close(errors[1]);
    const auto deadline = std::chrono::steady_clock::now() + LONGEST_RUN;
    pollfd streams[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    std::string* texts[2] = {&result.standardOutput, &result.standardError};
    int open = 2;
    bool stopped = false;
    // Both pipes are drained together, because a child blocked on one full pipe would never finish
    // the other. The loop ends when both have reached their end or the deadline passes, and output
    // does not extend the deadline.
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            stopped = true;
            break;
        }
        // A poll interrupted by a signal returns a negative value; the next pass works out the
        // time left afresh. A timeout returns 0 with no events, and the next pass then stops the
        // child.
        if (::poll(streams, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(streams[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(count));
            } else {
                ::close(streams[i].fd);
                // poll skips negative descriptors, so the finished stream drops out while the
                // other keeps its index into `texts`.
                streams[i].fd = -1;
                --open;
            }
        }
    }
    // After a normal end both are -1 already; this closes what the deadline left open.
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) ::close(stream.fd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A stopped child keeps exitStatus -1 and signal 0 although SIGKILL ended it, which tells it
    // from one that died by a signal of its own. The 3 minutes appear in the message as 180
    // seconds.
    if (stopped) {
        result.standardError += "\n(stopped: still running after " +
                                std::to_string(std::chrono::duration_cast<std::chrono::seconds>(LONGEST_RUN).count()) +
                                " seconds)";
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

pid_t startProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                   const std::vector<std::string>& environment) {
    // The two -1 send output and errors to /dev/null. Waiting for the process, or ending it, is
    // left to the caller.
    return spawn(arguments, workingDirectory, environment, -1, -1);
}

TemporaryMachine::TemporaryMachine(const std::string& machineTool, std::vector<std::string> initArguments)
    : path_(directory_.path() + "/machine") {
    std::vector<std::string> command{machineTool, "init", path_};
    command.insert(command.end(), initArguments.begin(), initArguments.end());
    init_ = runProcess(command, directory_.path());
    // When this throws, the members already built are destroyed, so the temporary directory goes
    // too.
    if (init_.exitStatus != 0) {
        throw std::runtime_error("korvel-machine init failed: " + init_.standardError + init_.standardOutput);
    }
}

KorvelRun runKorvelBinary(const std::string& binary, const KorvelCall& call) {
    // Removed on return, with the key script, the screen file and the default drive C in it. A
    // test that wants to look at files afterwards has to give its own workingDirectory.
    TemporaryDirectory scratch;
    const std::string keys = scratch.write("keys.txt", call.keys);
    const std::string screens = scratch.path() + "/screens.txt";
    // The wrapping command comes first, so its own path is what execv starts and the binary
    // becomes one of its arguments.
    std::vector<std::string> command = call.under;
    command.insert(command.end(), {binary, "--headless", "--keys", keys, "--screen", screens});
    if (!call.machine.empty()) {
        command.push_back("--machine");
        command.push_back(call.machine);
    }
    command.insert(command.end(), call.extraOptions.begin(), call.extraOptions.end());
    command.push_back("--");
    command.insert(command.end(), call.tail.begin(), call.tail.end());
    const std::string driveC = call.workingDirectory.empty() ? scratch.path() + "/c" : call.workingDirectory;
    std::filesystem::create_directories(driveC);
    KorvelRun run;
    std::vector<std::string> environment{"XDG_DATA_HOME=" + scratch.path() + "/data",
                                         "XDG_CONFIG_HOME=" + scratch.path() + "/config"};
    // Added last so that a call can override the two XDG directories above.
    environment.insert(environment.end(), call.environment.begin(), call.environment.end());
    // Fills only the inherited part of `run`; the screens follow once the process has ended.
    static_cast<ProcessResult&>(run) = runProcess(command, driveC, environment);
    const std::string recorded = scratch.read("screens.txt");
    if (auto parsed = host::parseScreenRecords(recorded)) {
        run.screens = std::move(*parsed);
    } else {
        run.screenError = parsed.problem().text();
    }
    return run;
}

}  // namespace korvel
