#include "data/drive_log.h"

namespace korvel {

void openDriveLog(Program& p) {
    p.data.listFromUserFile = false;  // TODO: not built yet (the log is not read)
}

void reloadDriveLog(Program& p) {
    (void)p;  // TODO: not built yet
}

void writeBackDriveLog(Program& p) {
    (void)p;  // TODO: not built yet
}

}  // namespace korvel
