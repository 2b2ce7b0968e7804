// What a run tells whoever shows its progress, as it goes: the passes, where it is, how many
// tracks it has found bad and when the elapsed time is due. The results are the ErrorTrackList
// itself, which the run appends to the moment it finds a track bad.
#pragma once

#include <cstdint>

#include "engine/engine_records.h"

namespace korvel {

class RunProgress {
public:
    // A format pass begins: its number (from 1), with the test passes done before it.
    virtual void formatPassBegins(std::uint16_t formatPass, std::uint16_t testPassesDone) = 0;
    // The format pass formatted every track.
    virtual void formatPassEnds() = 0;
    // A test or marking pass begins: its number (from 1).
    virtual void testPassBegins(std::uint16_t testPass) = 0;
    // The track the pass is about to work on; heads follow each other on one cylinder.
    virtual void track(std::uint16_t cylinder, std::uint8_t head, RunPhase phase) = 0;
    virtual void errorTracksFound(std::uint16_t count) = 0;
    // Time to show the elapsed time again.
    virtual void elapsedTimeDue() = 0;

protected:
    ~RunProgress() = default;
};

}  // namespace korvel
