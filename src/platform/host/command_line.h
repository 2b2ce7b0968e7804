// The host program's options:
// korvel [--machine DIR] [--headless] [--keys FILE] [--screen FILE] [--pace fast|real|N]
//        [-h|--help] [-V|--version] [-- COMMAND TAIL WORDS ...]
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host/host_clock.h"
#include "platform/outcome.h"

namespace korvel::host {

struct CommandLineOptions {
    std::optional<std::string> machineDirectory;
    bool headless = false;
    std::optional<std::string> keyScript;   // --keys
    std::optional<std::string> screenFile;  // --screen
    Pace pace;                              // --pace
    bool help = false;
    bool version = false;
    std::vector<std::string> tailWords;  // handed to the program as its command tail
};

// `arguments` without the program name. On a bad option: a one-line message.
Outcome<CommandLineOptions> parseCommandLine(std::span<const char* const> arguments);

std::string usageText();
std::string versionText();
// The release both programs show with --version ("1.3d").
const char* releaseName();

}  // namespace korvel::host
