#include "platform/pc/disk_track_format.h"

#include <algorithm>

namespace korvel::pc {

TrackFormat TrackFormat::formatted(std::span<const SectorId> ids) {
    TrackFormat track;
    const std::size_t count = std::min<std::size_t>(ids.size(), IMAGE_SECTOR_SLOTS);
    track.bytes_[0] = 1;
    track.bytes_[1] = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* at = track.bytes_.data() + HEADER_BYTES + i * ID_BYTES;
        writeLittleEndian16(std::span(at, ID_BYTES), ids[i].cylinder);
        at[2] = ids[i].head;
        at[3] = ids[i].sector;
        at[4] = ids[i].flag;
    }
    return track;
}

TrackFormat TrackFormat::interleaved(unsigned cylinder, unsigned head, unsigned count, unsigned interleave) {
    count = std::min(count, IMAGE_SECTOR_SLOTS);
    const auto order = interleaveOrder(count, interleave);
    std::array<SectorId, IMAGE_SECTOR_SLOTS> ids{};
    for (unsigned i = 0; i < count; ++i) {
        ids[i] = SectorId{static_cast<std::uint16_t>(cylinder), static_cast<std::uint8_t>(head), order[i],
                          format_flag::GOOD};
    }
    return formatted(std::span(ids).first(count));
}

TrackFormat TrackFormat::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    TrackFormat track;
    std::copy(bytes.begin(), bytes.end(), track.bytes_.begin());
    return track;
}

std::array<std::int8_t, 64> TrackFormat::positions(unsigned cylinder, unsigned head) const {
    std::array<std::int8_t, 64> found;
    found.fill(-1);
    if (!isFormatted()) return found;
    for (unsigned position = 0; position < sectorCount(); ++position) {
        const SectorId sectorId = id(position);
        // The controller takes the first ID that matches as the head passes over it.
        if (sectorId.sector < found.size() && found[sectorId.sector] < 0 && sectorId.head == head &&
            sectorId.cylinder == cylinder) {
            found[sectorId.sector] = static_cast<std::int8_t>(position);
        }
    }
    return found;
}

}  // namespace korvel::pc
