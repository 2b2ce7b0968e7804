// Carrying out one two-letter command found in the command tail or a command file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "commands/command_codes.h"

namespace korvel {

struct Program;

enum class CommandOutcome : std::uint8_t { CONTINUE, STOPPED_BY_KEY };

// Carries out `code` (any code but cf), reading its argument from `text` behind `position`.
// STOPPED_BY_KEY after a dt, ft or nt run that a key stopped: command-file mode then ends.
CommandOutcome carryOutCommand(Program& p, CommandCode code, std::span<const std::uint8_t> text,
                               std::size_t& position);

}  // namespace korvel
