// What a drive's low-level format state amounts to, as `korvel-machine show` reports it: the
// formatted tracks, the interleaves found, the tracks and sectors flagged bad, and the tracks
// formatted with no sectors at all.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/pc/disk_image.h"

namespace korvel::pc {

struct TrackPlace {
    std::uint16_t cylinder = 0;
    std::uint8_t head = 0;
    friend constexpr bool operator==(TrackPlace, TrackPlace) = default;
};

struct SectorPlace {
    std::uint16_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t sector = 0;
    friend constexpr bool operator==(SectorPlace, SectorPlace) = default;
};

struct FormatSummary {
    std::uint32_t tracks = 0;
    std::uint32_t formattedTracks = 0;
    std::map<unsigned, std::uint32_t> interleaves;  // interleave -> tracks laid out in its order
    std::uint32_t irregularTracks = 0;              // formatted with sectors in no interleave's order
    std::vector<TrackPlace> badTracks;              // every sector flagged bad
    std::vector<SectorPlace> badSectors;            // flagged bad on a track that is not all bad
    std::vector<TrackPlace> emptyTracks;            // formatted with no sectors
};

// The interleave whose order a track's sector numbers follow (1 for a track of one sector), or 0.
unsigned interleaveOf(const TrackFormat& track);

FormatSummary summariseFormat(const DiskImage& image);

}  // namespace korvel::pc
