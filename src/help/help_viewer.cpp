#include "help/help_viewer.h"

#include "core/program.h"

namespace korvel {

bool helpKeyHook(Program&, std::uint8_t key) {
    return key == 'H' || key == 'h';  // TODO: not built yet
}

void showHelp(Program&) {}  // TODO: not built yet

void showHelpPage(Program&) {}  // TODO: not built yet

}  // namespace korvel
