#include "platform/pc/disk_format_state.h"

#include <algorithm>
#include <string_view>

namespace korvel::pc {

namespace {
constexpr std::string_view MAGIC = "KORVELFS";
constexpr std::size_t TRACK_AT = 4;
constexpr std::size_t CHECKSUM_AT = TRACK_AT + TrackFormat::SIZE;
}  // namespace

std::uint32_t formatChecksum(std::span<const std::uint8_t> bytes, std::uint32_t start) {
    std::uint32_t hash = start;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
    return hash;
}

void FormatStateHeader::write16(std::size_t at, std::uint16_t value) {
    bytes_[at] = static_cast<std::uint8_t>(value);
    bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void FormatStateHeader::write32(std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

FormatStateHeader FormatStateHeader::of(const DiskGeometry& geometry, std::uint32_t checksum) {
    FormatStateHeader header;
    std::copy(MAGIC.begin(), MAGIC.end(), header.bytes_.begin());
    header.write16(8, VERSION);
    header.write16(10, geometry.cylinders);
    header.bytes_[12] = geometry.heads;
    header.bytes_[13] = geometry.sectorsPerTrack;
    header.write32(16, geometry.tracks());
    header.write32(20, checksum);
    return header;
}

FormatStateHeader FormatStateHeader::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    FormatStateHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes_.begin());
    return header;
}

bool FormatStateHeader::hasMagic() const { return std::equal(MAGIC.begin(), MAGIC.end(), bytes_.begin()); }

FormatLogRecord FormatLogRecord::of(std::uint32_t track, const TrackFormat& format) {
    FormatLogRecord record;
    for (std::size_t i = 0; i < 4; ++i) record.bytes_[i] = static_cast<std::uint8_t>(track >> (8 * i));
    std::copy(format.bytes().begin(), format.bytes().end(), record.bytes_.begin() + TRACK_AT);
    const std::uint32_t checksum = formatChecksum(std::span(record.bytes_).first(CHECKSUM_AT));
    for (std::size_t i = 0; i < 4; ++i) record.bytes_[CHECKSUM_AT + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
    return record;
}

FormatLogRecord FormatLogRecord::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    FormatLogRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
    return record;
}

bool FormatLogRecord::intact() const {
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < 4; ++i) stored |= std::uint32_t{bytes_[CHECKSUM_AT + i]} << (8 * i);
    return stored == formatChecksum(std::span(bytes_).first(CHECKSUM_AT));
}

std::uint32_t FormatLogRecord::track() const {
    return bytes_[0] | (bytes_[1] << 8) | (bytes_[2] << 16) | (std::uint32_t{bytes_[3]} << 24);
}

TrackFormat FormatLogRecord::format() const {
    return TrackFormat::fromBytes(std::span(bytes_).subspan<TRACK_AT, TrackFormat::SIZE>());
}

std::vector<std::uint8_t> encodeFormatState(const DiskGeometry& geometry, std::span<const TrackFormat> tracks) {
    std::vector<std::uint8_t> bytes(FormatStateHeader::SIZE);
    bytes.reserve(FormatStateHeader::SIZE + tracks.size() * TrackFormat::SIZE);
    for (const TrackFormat& track : tracks) bytes.insert(bytes.end(), track.bytes().begin(), track.bytes().end());
    const std::uint32_t checksum = formatChecksum(std::span(bytes).subspan(FormatStateHeader::SIZE));
    const auto header = FormatStateHeader::of(geometry, checksum);
    std::copy(header.bytes().begin(), header.bytes().end(), bytes.begin());
    return bytes;
}

bool decodeFormatState(std::span<const std::uint8_t> bytes, const DiskGeometry& geometry,
                       std::vector<TrackFormat>& tracks, std::string& problem) {
    if (bytes.size() < FormatStateHeader::SIZE) {
        problem = "too short to be a format state";
        return false;
    }
    const auto header = FormatStateHeader::fromBytes(bytes.first<FormatStateHeader::SIZE>());
    if (!header.hasMagic()) {
        problem = "not a format state (no KORVELFS header)";
        return false;
    }
    if (header.version() != FormatStateHeader::VERSION) {
        problem = "format state version " + std::to_string(header.version()) + " is not known";
        return false;
    }
    if (!(header.geometry() == geometry) || header.trackCount() != geometry.tracks()) {
        problem = "format state is of geometry " + std::to_string(header.geometry().cylinders) + "x" +
                  std::to_string(header.geometry().heads) + "x" + std::to_string(header.geometry().sectorsPerTrack) +
                  ", not the drive's";
        return false;
    }
    const auto records = bytes.subspan(FormatStateHeader::SIZE);
    if (records.size() != std::size_t{geometry.tracks()} * TrackFormat::SIZE) {
        problem = "format state holds " + std::to_string(records.size()) + " bytes of tracks, not " +
                  std::to_string(std::size_t{geometry.tracks()} * TrackFormat::SIZE);
        return false;
    }
    if (formatChecksum(records) != header.checksum()) {
        problem = "format state is damaged (checksum)";
        return false;
    }
    std::vector<TrackFormat> decoded(geometry.tracks());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        decoded[i] = TrackFormat::fromBytes(records.subspan(i * TrackFormat::SIZE).first<TrackFormat::SIZE>());
    }
    tracks = std::move(decoded);
    return true;
}

std::size_t replayFormatLog(std::span<const std::uint8_t> bytes, std::vector<TrackFormat>& tracks) {
    std::size_t applied = 0;
    while (bytes.size() >= FormatLogRecord::SIZE) {
        const auto record = FormatLogRecord::fromBytes(bytes.first<FormatLogRecord::SIZE>());
        if (!record.intact() || record.track() >= tracks.size()) break;
        tracks[record.track()] = record.format();
        bytes = bytes.subspan(FormatLogRecord::SIZE);
        ++applied;
    }
    return applied;
}

}  // namespace korvel::pc
