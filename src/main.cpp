// The host entry: options, machine directory, run. Every refusal is one line on standard error
// before the screen is taken, with exit status 2; otherwise the status is the program's own (3
// when a key script ran out).
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "platform/host/command_line.h"
#include "platform/host/headless.h"
#include "platform/host/host_clock.h"
#include "platform/host/host_places.h"
#include "platform/host/machine_directory.h"
#include "platform/host/stop_signals.h"
#include "platform/host/terminal_keys.h"
#include "platform/host/terminal_restore.h"
#include "platform/host/terminal_screen.h"
#include "platform/pc/machine.h"
#include "platform/pc/program_exit.h"
#include "platform/pc/program_segment_emulation.h"

namespace korvel {
namespace {

constexpr int REFUSED = 2;
constexpr int FAILED = 1;

// One line however the message came: control bytes shown as blanks, a long quote cut short.
int refuse(std::string message) {
    constexpr std::size_t LONGEST = 300;
    if (message.size() > LONGEST) message = message.substr(0, LONGEST) + "...";
    for (char& byte : message) {
        if (static_cast<unsigned char>(byte) < 0x20) byte = ' ';
    }
    std::fprintf(stderr, "korvel: %s\n", message.c_str());
    return REFUSED;
}

// The machine directory of the options, or the default one, made on the first run.
Outcome<std::unique_ptr<host::MachineDirectory>> openMachine(const host::CommandLineOptions& options) {
    std::string directory;
    if (options.machineDirectory) {
        directory = *options.machineDirectory;
    } else {
        const auto fallback = host::defaultMachineDirectory();
        if (!fallback) return Diagnostic{"", 0, "no --machine given, and neither XDG_DATA_HOME nor HOME is set"};
        directory = *fallback;
        std::error_code ignored;
        if (!std::filesystem::exists(directory, ignored)) {
            std::filesystem::create_directories(std::filesystem::path(directory).parent_path(), ignored);
            if (const auto made = host::createDefaultMachine(directory); !made) return made.problem();
            std::fprintf(stderr, "korvel: made the default machine in %s\n", directory.c_str());
        }
    }
    auto machine = host::MachineDirectory::load(directory);
    if (!machine) return machine;
    if (host::HostDirectory* driveC = (*machine)->dosDrive(host::MachineDirectory::DRIVE_C)) host::addInstalledStandIns(*driveC);
    return machine;
}

// Runs the program to its end and gives its exit status.
int runProgram(pc::Machine& machine) {
    const auto program = std::make_unique<Program>(machine.platform());
    try {
        startProgram(*program);
    } catch (const pc::ProgramExit& exit) {
        return exit.status;
    }
}

int runHeadless(const host::CommandLineOptions& options, host::MachineDirectory& directory, const CommandTailBytes& tail) {
    host::HeadlessRun headless;
    if (const auto prepared = headless.prepare(options.keyScript, options.screenFile); !prepared) {
        return refuse(prepared.problem().text());
    }
    host::HostClock clock(options.pace);
    auto assembled = pc::Machine::assemble(directory.description(), directory.backends(headless.keys(), clock, tail));
    if (!assembled) return refuse(directory.path() + ": " + assembled.problem().text());
    const std::unique_ptr<pc::Machine> machine = std::move(*assembled);
    headless.watch(machine->video());
    int status = 0;
    try {
        status = runProgram(*machine);
    } catch (...) {
        headless.finish();  // what the screen showed when the run failed
        throw;
    }
    headless.finish();
    return status;
}

int runInTerminal(const host::CommandLineOptions& options, host::MachineDirectory& directory, const CommandTailBytes& tail) {
    host::TerminalRestoreGuard guard(STDOUT_FILENO);
    host::TerminalScreen screen;
    host::TerminalKeys keys(STDIN_FILENO, screen);
    host::HostClock clock(options.pace);
    auto assembled = pc::Machine::assemble(directory.description(), directory.backends(keys, clock, tail));
    if (!assembled) {
        host::restoreTerminal();
        return refuse(directory.path() + ": " + assembled.problem().text());
    }
    const std::unique_ptr<pc::Machine> machine = std::move(*assembled);
    if (const auto started = screen.start(machine->video(), STDOUT_FILENO, guard); !started) {
        host::restoreTerminal();
        return refuse(started.problem().text());
    }
    clock.watch(screen);  // frames while the machine works, also where it polls no key
    int status = 0;
    try {
        status = runProgram(*machine);
    } catch (...) {
        screen.finish();  // the screen as the failure left it, before the terminal is given back
        throw;
    }
    screen.finish();
    return status;
}

// Runs the program on the machine and gives its exit status, the terminal restored.
int runMachine(const host::CommandLineOptions& options, host::MachineDirectory& directory, const CommandTailBytes& tail) {
    try {
        const int status = options.headless ? runHeadless(options, directory, tail) : runInTerminal(options, directory, tail);
        // Whatever the drives still owe, with a message if it cannot be written.
        directory.syncImages();
        return status;
    } catch (const std::exception& failure) {
        host::restoreTerminal();
        std::fprintf(stderr, "korvel: %s\n", failure.what());
        return FAILED;
    }
}

int run(int argc, char** argv) {
    const auto options = host::parseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!options) return refuse(options.problem().text());
    if (options->help) {
        std::fputs(host::usageText().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(host::versionText().c_str(), stdout);
        return 0;
    }
    const auto tail = pc::buildCommandTail(options->tailWords);
    if (!tail) return refuse("the command tail is longer than the 126 characters DOS gives a program");
    if (!options->headless && (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))) {
        return refuse(std::string(::isatty(STDIN_FILENO) ? "standard output" : "standard input") +
                      " is not a terminal (--headless runs without one)");
    }
    auto opened = openMachine(*options);
    if (!opened) return refuse(opened.problem().text());
    const std::unique_ptr<host::MachineDirectory> directory = std::move(*opened);
    const host::HostDirectory* driveC = directory->dosDrive(host::MachineDirectory::DRIVE_C);
    // Said once the terminal is back, where the user sees it after the screen has gone.
    const std::optional<std::string> configNotice = driveC ? host::configLineEndNotice(*driveC) : std::nullopt;
    int status = 0;
    {
        // From here a signal that stops the program first has the drives keep the work they owe.
        const host::StopSignalGuard stopSignals;
        status = runMachine(*options, *directory, *tail);
    }
    if (configNotice) std::fprintf(stderr, "korvel: %s\n", configNotice->c_str());
    return status;
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    // The locale says whether the terminal shows UTF-8; outside one the screen is drawn in 7 bits.
    // Only the character type comes from the environment: numbers keep the C form the files use.
    std::setlocale(LC_CTYPE, "");
    return korvel::run(argc, argv);
}
