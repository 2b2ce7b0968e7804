#include "test/track_operations.h"

namespace korvel {

bool isSurfaceError(std::uint8_t) {
    return false;  // TODO: not built yet
}

std::uint8_t formatTrack(Program&, std::uint16_t, std::uint8_t) {
    return 0;  // TODO: not built yet
}

void markTrackBad(Program&, std::uint16_t, std::uint8_t) {}  // TODO: not built yet

std::uint8_t verifyTrack(Program&, std::uint16_t, std::uint8_t) {
    return 0;  // TODO: not built yet
}

std::uint8_t readWriteTrack(Program&, std::uint16_t, std::uint8_t) {
    return 0;  // TODO: not built yet
}

bool testTrack(Program&, TestKind, RunPhase, std::uint16_t, std::uint16_t, std::uint8_t) {
    return false;  // TODO: not built yet
}

}  // namespace korvel
