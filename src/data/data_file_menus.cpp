#include "data/data_file_menus.h"

namespace korvel {

void runLoadMenu(Program& p) {
    (void)p;  // TODO: not built yet
}

void runSaveMenu(Program& p) {
    (void)p;  // TODO: not built yet
}

}  // namespace korvel
