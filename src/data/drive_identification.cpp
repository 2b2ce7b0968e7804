#include "data/drive_identification.h"

namespace korvel {

void promptDriveIdentification(Program& p, std::uint16_t handle, ListChoice list) {
    (void)list;  // TODO: not built yet
    p.pc.dos.closeFile(handle);
}

}  // namespace korvel
