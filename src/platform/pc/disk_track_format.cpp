#include "platform/pc/disk_track_format.h"

#include <algorithm>

namespace korvel::pc {

namespace {
constexpr std::size_t HEADER_BYTES = 2;
}

TrackFormat TrackFormat::formatted(std::span<const SectorId> ids) {
    TrackFormat track;
    const std::size_t count = std::min<std::size_t>(ids.size(), IMAGE_SECTOR_SLOTS);
    track.bytes_[0] = 1;
    track.bytes_[1] = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* at = track.bytes_.data() + HEADER_BYTES + i * ID_BYTES;
        at[0] = static_cast<std::uint8_t>(ids[i].cylinder & 0xFF);
        at[1] = static_cast<std::uint8_t>(ids[i].cylinder >> 8);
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
                          SECTOR_GOOD};
    }
    return formatted(std::span(ids).first(count));
}

TrackFormat TrackFormat::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    TrackFormat track;
    std::copy(bytes.begin(), bytes.end(), track.bytes_.begin());
    return track;
}

SectorId TrackFormat::id(unsigned position) const {
    if (position >= sectorCount()) return SectorId{};
    const std::uint8_t* at = bytes_.data() + HEADER_BYTES + position * ID_BYTES;
    return SectorId{static_cast<std::uint16_t>(at[0] | (at[1] << 8)), at[2], at[3], at[4]};
}

int TrackFormat::find(unsigned cylinder, unsigned head, unsigned sector) const {
    if (!isFormatted()) return -1;
    for (unsigned position = 0; position < sectorCount(); ++position) {
        const SectorId sectorId = id(position);
        if (sectorId.sector == sector && sectorId.head == head && sectorId.cylinder == cylinder) {
            return static_cast<int>(position);
        }
    }
    return -1;
}

std::array<std::uint8_t, IMAGE_SECTOR_SLOTS> interleaveOrder(unsigned count, unsigned interleave) {
    std::array<std::uint8_t, IMAGE_SECTOR_SLOTS> order{};
    count = std::min(count, IMAGE_SECTOR_SLOTS);
    if (count == 0) return order;
    const unsigned step = interleave == 0 ? 1 : interleave % count == 0 ? 1 : interleave;
    unsigned position = 0;
    for (unsigned sector = 1; sector <= count; ++sector) {
        while (order[position] != 0) position = (position + 1) % count;
        order[position] = static_cast<std::uint8_t>(sector);
        position = (position + step) % count;
    }
    return order;
}

}  // namespace korvel::pc
