#include "data/archive.h"

namespace korvel {

void appendArchive(Program& p) {
    (void)p;  // TODO: not built yet
}

}  // namespace korvel
