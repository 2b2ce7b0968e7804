#include "test/error_track_list.h"

namespace korvel {

bool findListedTrack(Program&, std::uint16_t, std::uint8_t) {
    return false;  // TODO: not built yet
}

bool appendErrorTrack(Program&, std::uint16_t, std::uint8_t) {
    return false;  // TODO: not built yet
}

std::uint16_t countErrorTracks(Program&) {
    return 0;  // TODO: not built yet
}

}  // namespace korvel
