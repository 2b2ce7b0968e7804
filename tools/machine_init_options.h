// The options of `korvel-machine init DIR`, read into the setup of a new machine directory.
#pragma once

#include <string>
#include <vector>

#include "platform/host/machine_directory.h"
#include "platform/outcome.h"

namespace korvel::tools {

struct InitRequest {
    std::string directory;
    host::MachineSetup setup;
};

// Reads the words after `init`, or gives the problem (a defect list's naming its file, line and
// what is wrong).
Outcome<InitRequest> readInitOptions(const std::vector<std::string>& words);

}  // namespace korvel::tools
