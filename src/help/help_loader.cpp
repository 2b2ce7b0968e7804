#include "help/help_loader.h"

#include "core/program.h"

namespace korvel {

void loadHelpText(Program&) {}  // TODO: not built yet

void indexHelpAnchors(Program&) {}  // TODO: not built yet

}  // namespace korvel
