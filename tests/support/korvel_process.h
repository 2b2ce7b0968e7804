// Runs the built korvel binary as a user's script would: headless, on a machine directory made
// by korvel-machine, with a key script and command tail words; gives back the exit status, what
// it wrote and the screen records.
//
//   TemporaryMachine machine;                      // korvel-machine init, the default machine
//   KorvelRun run = runKorvel({.machine = machine.path(), .keys = "SNAP RET F8"});
//   EXPECT_EQ(run.exitStatus, 0);
//   EXPECT_EQ(run.screens.at(0).text(3, 20, 17), "           KORVEL");
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/screen_record.h"

namespace korvel {

// A directory of its own under the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::string& path() const { return path_; }
    // Writes a file (a name relative to the directory) and gives its full path.
    std::string write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

struct ProcessResult {
    int exitStatus = -1;  // -1 when the process ended by a signal or had to be stopped
    int signal = 0;       // the signal that ended it
    std::string standardOutput;
    std::string standardError;
};

// Runs `arguments` (the program first) in `workingDirectory`, standard input from /dev/null,
// with `environment` (NAME=VALUE) added to this process's own. A process still running after
// a few minutes is stopped, so that a hang fails the test instead of holding it.
ProcessResult runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                         const std::vector<std::string>& environment = {});

// Starts `arguments` (the program first) in `workingDirectory` and does not wait for it: its input
// and output /dev/null, `environment` (NAME=VALUE) added to this process's own. Gives its id.
pid_t startProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                   const std::vector<std::string>& environment = {});

// A machine directory made by `korvel-machine init DIR [initArguments]` in a temporary place.
class TemporaryMachine {
public:
#ifdef KORVEL_MACHINE_BINARY
    explicit TemporaryMachine(std::vector<std::string> initArguments = {})
        : TemporaryMachine(KORVEL_MACHINE_BINARY, std::move(initArguments)) {}
#endif
    TemporaryMachine(const std::string& machineTool, std::vector<std::string> initArguments);
    const std::string& path() const { return path_; }
    const ProcessResult& init() const { return init_; }  // what korvel-machine init said

private:
    TemporaryDirectory directory_;
    std::string path_;
    ProcessResult init_;
};

struct KorvelCall {
    std::string machine = {};                  // the machine directory (--machine)
    std::string keys = {};                     // the key script's text (--keys)
    std::vector<std::string> tail = {};        // command tail words, given after --
    std::string workingDirectory = {};         // drive C:; empty: a new empty directory
    std::vector<std::string> extraOptions = {};  // more options before --
    std::vector<std::string> environment = {};   // NAME=VALUE, over the run's own
    std::vector<std::string> under = {};         // a command the program runs under (strace and its options)
};

struct KorvelRun : ProcessResult {
    std::vector<host::ScreenRecord> screens;  // in the order written
    std::string screenError;                  // why the screen file could not be read, if it could not
};

KorvelRun runKorvelBinary(const std::string& binary, const KorvelCall& call);

#ifdef KORVEL_BINARY
// `korvel --headless --machine M --keys K --screen S [extra] -- TAIL...`, with XDG_DATA_HOME and
// XDG_CONFIG_HOME in a temporary place.
inline KorvelRun runKorvel(const KorvelCall& call) { return runKorvelBinary(KORVEL_BINARY, call); }
// `korvel ARGUMENTS...` as given, in `workingDirectory`. A call without --machine should give
// XDG_DATA_HOME in `environment`, so that the default machine is made in a temporary place.
inline ProcessResult runKorvelArguments(const std::vector<std::string>& arguments,
                                        const std::string& workingDirectory,
                                        const std::vector<std::string>& environment = {}) {
    std::vector<std::string> command{KORVEL_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProcess(command, workingDirectory, environment);
}
#endif

}  // namespace korvel
