// Running the built korvel-machine in the tool's tests, and reading what it wrote.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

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

// The path of a program on the PATH, or empty when there is none of that name.
std::string hostProgram(const std::string& name);

// The drive's data as libvhdi reads it from a VHD (its Python binding, Debian's python3-libvhdi),
// with the disk type it finds; empty with the reason in `skip` where it is not installed.
struct LibvhdiRead {
    std::string diskType;  // libvhdi's number: 2 fixed, 3 dynamic
    std::string data;
};
std::optional<LibvhdiRead> readWithLibvhdi(const std::string& vhd, const std::string& workingDirectory, std::string& skip);

// Kills per trial set of a kill test: the environment's KORVEL_FAULT_TRIALS, else a dozen.
unsigned killTrials();

// A file's bytes, empty when it cannot be read.
std::string fileBytes(const std::string& path);

}  // namespace korvel
