#include "commands/run_commands.h"

#include "core/program.h"

namespace korvel {

void runCommands(Program&) {}  // TODO: not built yet

}  // namespace korvel
