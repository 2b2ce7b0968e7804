// Running the built korvel-machine in the tool's tests, and reading what it wrote.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"

namespace korvel {

inline ProcessResult tool(std::vector<std::string> arguments, const std::string& workingDirectory) {
    arguments.insert(arguments.begin(), KORVEL_MACHINE_BINARY);
    return runProcess(arguments, workingDirectory);
}

// Expects the tool to refuse `arguments` with exit status 2 and `message` in what it says.
void expectRefused(const std::vector<std::string>& arguments, const char* message, const std::string& workingDirectory);

// `show DIR --json`, parsed; a document without drives when show fails.
nlohmann::json showJson(const std::string& directory);

// Kills per trial set of a kill test: the environment's KORVEL_FAULT_TRIALS, else a dozen.
unsigned killTrials();

}  // namespace korvel
