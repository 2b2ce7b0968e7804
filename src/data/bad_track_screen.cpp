#include "data/bad_track_screen.h"

#include "data/bad_track_list.h"

namespace korvel {

void clearBadTrackArea(Program& p) {
    clearBadTrackList(p);  // TODO: not built yet (the screen rows are not blanked)
}

void runBadTrackScreen(Program& p) {
    (void)p;  // TODO: not built yet
}

}  // namespace korvel
