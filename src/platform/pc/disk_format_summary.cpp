/*
 * Reduces a drive's format state to counts and lists by visiting each track once in CHS order.
 * Unformatted tracks are left out, tracks with no sectors go to a list of their own, and the rest
 * are classed by sector order and then by bad flags. The two classings are independent: a track
 * with bad sectors still counts under its interleave.
 */
#include "platform/pc/disk_format_summary.h"

namespace korvel::pc {

unsigned interleaveOf(const TrackFormat& track) {
    const unsigned count = track.sectorCount();
    if (!track.isFormatted() || count == 0) return 0;
    // One sector has no second sector to measure from, so it is settled here.
    if (count == 1) return track.id(0).sector == 1 ? 1 : 0;
    int first = -1;
    int second = -1;
    for (unsigned position = 0; position < count; ++position) {
        if (track.id(position).sector == 1 && first < 0) first = static_cast<int>(position);
        if (track.id(position).sector == 2 && second < 0) second = static_cast<int>(position);
    }
    // The order must start with sector 1 at position 0, so sector 2's position is the only
    // candidate: at position 3 it suggests interleave 3. The whole track is then compared with
    // that order, which also rejects duplicate or missing numbers.
    if (first != 0 || second < 0) return 0;
    const auto interleave = static_cast<unsigned>(second);
    const auto order = interleaveOrder(count, interleave);
    for (unsigned position = 0; position < count; ++position) {
        if (track.id(position).sector != order[position]) return 0;
    }
    return interleave;
}

FormatSummary summariseFormat(const DiskImage& image) {
    FormatSummary summary;
    const DiskGeometry& geometry = image.geometry();
    summary.tracks = geometry.tracks();
    for (unsigned cylinder = 0; cylinder < geometry.cylinders; ++cylinder) {
        for (unsigned head = 0; head < geometry.heads; ++head) {
            const TrackFormat& track = image.track(*trackIndex(geometry, cylinder, head));
            if (!track.isFormatted()) continue;
            ++summary.formattedTracks;
            const TrackPlace place{static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head)};
            if (track.sectorCount() == 0) {
                summary.emptyTracks.push_back(place);
                continue;
            }
            // interleaveOf's 0 means no order, so it never becomes a key of the map.
            if (const unsigned interleave = interleaveOf(track)) {
                ++summary.interleaves[interleave];
            } else {
                ++summary.irregularTracks;
            }
            std::vector<SectorPlace> bad;
            for (unsigned position = 0; position < track.sectorCount(); ++position) {
                const SectorId id = track.id(position);
                if (id.bad()) {
                    // The place names the track being visited; only the sector number comes from
                    // the ID, whose own cylinder and head may differ.
                    bad.push_back({static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head), id.sector});
                }
            }
            if (!bad.empty() && bad.size() == track.sectorCount()) {
                summary.badTracks.push_back(place);
            } else {
                summary.badSectors.insert(summary.badSectors.end(), bad.begin(), bad.end());
            }
        }
    }
    return summary;
}

}  // namespace korvel::pc
