#include "data/file_name_screen.h"

namespace korvel {

void runFileNameScreen(Program& p) {
    (void)p;  // TODO: not built yet
}

}  // namespace korvel
