#include "data/track_list_display.h"

namespace korvel {

void showTrackList(Program& p, ConstTrackList list, std::uint16_t entryNumber) {
    (void)p, (void)list, (void)entryNumber;  // TODO: not built yet
}

}  // namespace korvel
