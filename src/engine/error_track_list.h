// The list of tracks a run treats as bad: looking a track up, appending one, counting them.
#pragma once

#include <cstdint>

#include "engine/engine_records.h"

namespace korvel {

// True when an entry of the ErrorTrackList names this head and cylinder.
bool findListedTrack(const ErrorTrackList& list, std::uint16_t cylinder, std::uint8_t head);

// Stores the track in slot errorTrackCount, moves the end mark behind it and counts it; refuses
// (changing nothing) when errorTrackCount is above 70. True when the entry was stored.
bool appendErrorTrack(EngineRecords& engine, std::uint16_t cylinder, std::uint8_t head);

// The number of entries, at most MAX_ERROR_TRACKS.
std::uint16_t countErrorTracks(const ErrorTrackList& list);

}  // namespace korvel
