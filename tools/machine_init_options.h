// The options of `korvel-machine init DIR`, read into the setup of a new machine directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/host/machine_directory.h"

namespace korvel::tools {

struct InitRequest {
    std::string directory;
    host::MachineSetup setup;
};

// Reads the words after `init`. On a problem returns nullopt with a message in `problem`
// (a defect list's naming its file, line and what is wrong).
std::optional<InitRequest> readInitOptions(const std::vector<std::string>& words, std::string& problem);

}  // namespace korvel::tools
