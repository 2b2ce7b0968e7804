// Command-file mode: the commands of the command tail and of the command files it names.
#pragma once

namespace korvel {

struct Program;

// Runs the commands of the command tail from its scan position; returns when no code is left, or
// at once when a dt, ft or nt run was stopped by a key.
void runCommands(Program& p);

}  // namespace korvel
