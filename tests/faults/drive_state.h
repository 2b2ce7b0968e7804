// A drive image as a fault test looks at it after a crash: each track's format, from the format
// state, and each track's data; and the check that every track is as before the run or as the
// run left it, its format and its data together.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pc/disk_geometry.h"
#include "platform/pc/disk_track_format.h"

namespace korvel {

struct DriveState {
    std::vector<pc::TrackFormat> tracks;
    std::string data;  // the drive's data: the bytes of the machine's own image, or as its container's driver reads them
};

// A track as a run's format pass lays it down, before its test flags the track bad.
pc::TrackFormat withoutBadFlags(const pc::TrackFormat& track);

// Drive 0 of the machine directory `machine` with its format state, or nothing and the reason in
// `problem`.
std::optional<DriveState> readDrive(const std::string& machine, const pc::DiskGeometry& geometry, std::string& problem);

// Empty when each track of `now` has the format and the data it had `before`, or the format the
// run gave it (also before its test flagged the track bad) with the data the run left (zeros for
// a track it formatted). A track that keeps its old format may hold the run's data in any of its
// sectors: the run writes a track's data before it records its format, and a power cut may come
// in between. Else the first track that breaks this.
std::string tracksBeforeOrAfter(const DriveState& before, const DriveState& after, const DriveState& now,
                                const pc::DiskGeometry& geometry);

}  // namespace korvel
