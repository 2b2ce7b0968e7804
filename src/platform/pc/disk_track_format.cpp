/*
 * Builds a track's stored bytes from sector IDs and searches those bytes for the sectors a call
 * can reach. Factory formats go through the same encoder as any other list of IDs, so the byte
 * layout is written in one place. The search reads the raw bytes by the same offsets, so the two
 * must change together.
 */
#include "platform/pc/disk_track_format.h"

#include <algorithm>
#include <cstring>

namespace korvel::pc {

TrackFormat TrackFormat::formatted(std::span<const SectorId> ids) {
    // Starts as all zeros, so unused ID slots and the reserved byte stay zero and equal ID lists
    // compare equal byte for byte.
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
    // Capped before use, since `ids` has only 17 places to fill.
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

TrackFormat::SectorPlaces TrackFormat::places(unsigned cylinder, unsigned head) const {
    SectorPlaces found;
    // The positions have no initial value, so this comes before the unformatted return. Filling
    // each byte with 0xFF makes each int8_t -1.
    std::memset(found.positions.data(), -1, found.positions.size());  // in a few wide stores
    if (!isFormatted()) return found;
    // Straight from the ID bytes, the cylinder and head of each compared at once: this runs for
    // every track a run reads or writes.
    const std::uint32_t place = (cylinder & 0xFFFF) | (std::uint32_t{head & 0xFF} << 16);
    const std::uint8_t* at = bytes_.data() + HEADER_BYTES;
    std::uint64_t good = 0;
    for (unsigned position = 0, count = sectorCount(); position < count; ++position, at += ID_BYTES) {
        const unsigned sector = at[3];
        // Four bytes are read and the top one, the sector number, is masked off. Cylinder 0x0123,
        // head 2 is stored as 23 01 02 and compares as 0x020123.
        const std::uint32_t idPlace = readLittleEndian32(std::span(at, 4)) & 0xFFFFFF;
        // The controller takes the first ID that matches as the head passes over it.
        if (idPlace != place || sector >= found.positions.size() || found.positions[sector] >= 0) continue;
        found.positions[sector] = static_cast<std::int8_t>(position);
        // The sector is below 64 here, so the shift stays inside the mask.
        if (!format_flag::isBad(at[4])) good |= std::uint64_t{1} << sector;
    }
    found.good = good;
    return found;
}

}  // namespace korvel::pc
