// The low-level format state of a whole drive as it is kept beside the image: a snapshot file
// (header, then every track's 88-byte TrackFormat in CHS order) replaced whole and atomically,
// and a log of the tracks changed since, one checksummed record each, appended as formats happen.
// A record cut short by a crash fails its checksum and is ignored: each track is then either as
// it was or as it became, never torn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/outcome.h"
#include "platform/pc/disk_geometry.h"
#include "platform/pc/disk_track_format.h"

namespace korvel::pc {

// Bytes 0-7 "KORVELFS", 8-9 version, 10-11 cylinders, 12 heads, 13 sectors per track,
// 14-15 reserved, 16-19 the number of tracks, 20-23 the checksum of the track records, 24-31 reserved.
// Version 1 checksums the records with formatChecksum, version 2 (written now) with wordChecksum;
// the two mean the same.
class FormatStateHeader {
public:
    static constexpr std::size_t SIZE = 32;
    static constexpr std::uint16_t VERSION = 2;
    static constexpr std::uint16_t FIRST_VERSION = 1;

    static FormatStateHeader of(const DiskGeometry& geometry, std::uint32_t checksum);
    static FormatStateHeader fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool hasMagic() const;
    std::uint16_t version() const { return read16(8); }
    DiskGeometry geometry() const { return {read16(10), bytes_[12], bytes_[13]}; }
    std::uint32_t trackCount() const { return read32(16); }
    std::uint32_t checksum() const { return read32(20); }
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
    std::uint16_t read16(std::size_t at) const { return readLittleEndian16(std::span(bytes_).subspan(at)); }
    std::uint32_t read32(std::size_t at) const { return readLittleEndian32(std::span(bytes_).subspan(at)); }
    void write16(std::size_t at, std::uint16_t value);
    void write32(std::size_t at, std::uint32_t value);

    std::array<std::uint8_t, SIZE> bytes_{};
};
static_assert(sizeof(FormatStateHeader) == FormatStateHeader::SIZE);

// Bytes 0-3 the track's number, 4-91 its TrackFormat, 92-95 the checksum of bytes 0-91: a
// recordChecksum, or the wordChecksum or formatChecksum of records written before it.
class FormatLogRecord {
public:
    static constexpr std::size_t SIZE = 96;

    static FormatLogRecord of(std::uint32_t track, const TrackFormat& format);
    static FormatLogRecord fromBytes(std::span<const std::uint8_t, SIZE> bytes);

    bool intact() const;
    std::uint32_t track() const;
    TrackFormat format() const;
    const std::array<std::uint8_t, SIZE>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, SIZE> bytes_{};
};
static_assert(sizeof(FormatLogRecord) == FormatLogRecord::SIZE);

// FNV-1a over the bytes, a byte at a time: the checksum of version 1.
std::uint32_t formatChecksum(std::span<const std::uint8_t> bytes, std::uint32_t start = 2166136261u);
// A hash of the bytes taken eight at a time in four independent lanes, so that it runs at memory
// speed; the bytes are read as little-endian words on any host.
std::uint32_t wordChecksum(std::span<const std::uint8_t> bytes);

// The checksum of a log record's bytes 0-91: a few nanoseconds, where wordChecksum, made for long
// inputs, takes about 25 (a pass over a large drive logs 16,384 records, and start-up checks them).
std::uint32_t recordChecksum(std::span<const std::uint8_t, FormatLogRecord::SIZE - 4> bytes);

// The snapshot's track records: the tracks' own bytes, in order.
std::span<const std::uint8_t> formatStateRecords(std::span<const TrackFormat> tracks);
// The header of a snapshot of these tracks; the records follow it.
FormatStateHeader formatStateHeader(const DiskGeometry& geometry, std::span<const TrackFormat> tracks);
// The snapshot file's bytes for these tracks.
std::vector<std::uint8_t> encodeFormatState(const DiskGeometry& geometry, std::span<const TrackFormat> tracks);
// Checks a snapshot's header against a drive of `geometry` and the bytes of track records the
// file holds after it: Done, or what is wrong.
Outcome<Done> checkFormatStateHeader(const FormatStateHeader& header, const DiskGeometry& geometry,
                                     std::size_t recordBytes);
// Whether the track records (already in place, as the bytes of the tracks they will be) are those
// the header's checksum was taken of: Done, or the problem.
Outcome<Done> checkFormatStateRecords(const FormatStateHeader& header, std::span<const std::uint8_t> records);
// A snapshot of a drive of `geometry` read into its tracks (one per track), or what is wrong.
Outcome<std::vector<TrackFormat>> decodeFormatState(std::span<const std::uint8_t> bytes, const DiskGeometry& geometry);
// What a replay of the log's bytes finds: how many records, from the first, are intact and name a
// track on the drive (those it applies, up to the first that is not: a cut-off tail), and the
// tracks from the first to the last of those they change (what applying them writes to).
struct FormatLogScan {
    std::size_t intact = 0;
    std::span<TrackFormat> changed;
};
FormatLogScan scanFormatLog(std::span<const std::uint8_t> bytes, std::span<TrackFormat> tracks);
// Applies intact `records` in order, writing only the tracks whose format they change.
void applyFormatRecords(std::span<const std::uint8_t> records, std::span<TrackFormat> tracks);
// Applies the log's intact records in order, up to the first one that is not (a cut-off tail);
// returns how many were applied.
std::size_t replayFormatLog(std::span<const std::uint8_t> bytes, std::span<TrackFormat> tracks);

}  // namespace korvel::pc
