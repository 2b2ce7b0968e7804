// The work on one track: format, mark bad, verify, read and write back, and the decision of what
// a run does with a track.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "drive/drive_context.h"
#include "engine/engine_records.h"

namespace korvel {

// True for the statuses that mean the surface failed (02h 04h 0Ah 0Bh 10h 11h 40h BBh).
bool isSurfaceError(std::uint8_t status);

// Formats the track with the sector table given; returns the status.
std::uint8_t formatTrack(DriveContext& d, std::uint16_t cylinder, std::uint8_t head, const FormatSectorTable& table);
// Formats the track with a table of its own that flags every sector bad; the status is not examined.
void markTrackBad(DriveContext& d, std::uint16_t cylinder, std::uint8_t head);
// Verifies every sector of the track; returns the status.
std::uint8_t verifyTrack(DriveContext& d, std::uint16_t cylinder, std::uint8_t head);

// Does with the track what the kind and phase ask; true when it was appended to the
// ErrorTrackList. A failure also becomes the run's lastStatus.
bool testTrack(Program& p, TestKind kind, RunPhase phase, std::uint16_t verifyPass,
               std::uint16_t cylinder, std::uint8_t head);

}  // namespace korvel
