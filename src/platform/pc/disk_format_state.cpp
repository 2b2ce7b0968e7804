/*
 * Converts a drive's track formats to and from the bytes of a snapshot and of a change log,
 * working on memory only. A snapshot is encoded as a header plus the tracks' raw bytes; decoding
 * checks the header, then the length, then the checksum, and copies the tracks only after that.
 * For the log, scanFormatLog finds the leading run of usable records without writing, and
 * applyFormatRecords then writes them without checking. That order must hold, and replayFormatLog
 * does both steps. Snapshots and log records carry different checksums, and the older kinds are
 * still accepted on reading.
 */
#include "platform/pc/disk_format_state.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace korvel::pc {

namespace {
constexpr std::string_view MAGIC = "KORVELFS";
constexpr std::size_t TRACK_AT = 4;
// 4 + 88 = 92, so the checksum fills the last four bytes of a 96-byte record and covers all that
// comes before it.
constexpr std::size_t CHECKSUM_AT = TRACK_AT + TrackFormat::SIZE;
// The snapshot's records are read straight into the tracks they describe.
static_assert(std::is_trivially_copyable_v<TrackFormat>);

// The multipliers and the lane round of xxHash64, a well-tried mix.
constexpr std::uint64_t PRIME_1 = 0x9E3779B185EBCA87u;
constexpr std::uint64_t PRIME_2 = 0xC2B2AE3D27D4EB4Fu;
constexpr std::uint64_t PRIME_3 = 0x165667B19E3779F9u;

// Copied with memcpy because the address need not be aligned to eight bytes. The swap on
// big-endian hosts keeps checksums equal across machines, so stored data can move between them.
std::uint64_t littleEndianWord(const std::uint8_t* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Each step can be undone for a given lane, as the multipliers are odd, so two different words
// never leave the same lane behind.
std::uint64_t mixWord(std::uint64_t lane, std::uint64_t word) { return std::rotl(lane + word * PRIME_2, 31) * PRIME_1; }

// A checksum's last step: every bit of `hash` reaches every bit of the result.
std::uint32_t finalMix(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= PRIME_2;
    hash ^= hash >> 29;
    hash *= PRIME_3;
    hash ^= hash >> 32;
    return static_cast<std::uint32_t>(hash);
}

// The record checksum's keys, one odd multiplier for each word of a record's checked bytes: the
// outputs of splitmix64 from the first xxHash multiplier, made odd.
constexpr std::size_t RECORD_WORDS = (FormatLogRecord::SIZE - 4 + 7) / 8;
// The checked 92 bytes make (92 + 7) / 8 = 12 words, the last only half full. The keys are worked
// out at compile time and are part of the stored format: with other keys, records already logged
// under recordChecksum would no longer match.
constexpr std::array<std::uint64_t, RECORD_WORDS> RECORD_KEYS = [] {
    std::array<std::uint64_t, RECORD_WORDS> keys{};
    std::uint64_t state = PRIME_1;
    for (std::uint64_t& key : keys) {
        state += 0x9E3779B97F4A7C15u;
        std::uint64_t mixed = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9u;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBu;
        // Multiplying by an odd number modulo 2^64 maps different words to different products; an
        // even key would lose the top bits.
        key = (mixed ^ (mixed >> 31)) | 1;
    }
    return keys;
}();

// Whether a log record's bytes carry the checksum of any kind a record has been written with, the
// kind written now tried first.
bool recordIntact(std::span<const std::uint8_t, FormatLogRecord::SIZE> record) {
    const std::uint32_t stored = readLittleEndian32(record.subspan<CHECKSUM_AT>());
    const auto checked = record.first<CHECKSUM_AT>();
    // An intact record of the current kind costs one cheap checksum; only older or damaged ones go
    // on to the slower two.
    return stored == recordChecksum(checked) || stored == wordChecksum(checked) || stored == formatChecksum(checked);
}

// Whatever is not version 1 is taken as version 2, so checkFormatStateHeader must have refused
// unknown versions before this is used.
std::uint32_t checksumOf(std::uint16_t version, std::span<const std::uint8_t> bytes) {
    return version == FormatStateHeader::FIRST_VERSION ? formatChecksum(bytes) : wordChecksum(bytes);
}
}  // namespace

// `start` lets a checksum continue: passing the result for one run of bytes as the start for the
// next gives the checksum of both joined.
std::uint32_t formatChecksum(std::span<const std::uint8_t> bytes, std::uint32_t start) {
    std::uint32_t hash = start;
    for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 16777619u;
    return hash;
}

std::uint32_t wordChecksum(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    // Four lanes in four registers: their multiplies overlap.
    std::uint64_t lane0 = PRIME_1 + PRIME_2, lane1 = PRIME_2, lane2 = 0, lane3 = 0 - PRIME_1;
    // Whole blocks of 32 bytes go through the lanes and the rest is folded in afterwards. For 92
    // bytes that is two blocks (64), three words (24) and four single bytes.
    for (; left >= 32; left -= 32, at += 32) {
        lane0 = mixWord(lane0, littleEndianWord(at));
        lane1 = mixWord(lane1, littleEndianWord(at + 8));
        lane2 = mixWord(lane2, littleEndianWord(at + 16));
        lane3 = mixWord(lane3, littleEndianWord(at + 24));
    }
    // The lanes are rotated by different amounts so that swapping two of them changes the sum. The
    // full length goes in as well, taken from bytes.size() because `left` has been counted down.
    std::uint64_t hash = std::rotl(lane0, 1) + std::rotl(lane1, 7) + std::rotl(lane2, 12) + std::rotl(lane3, 18) + bytes.size();
    for (; left >= 8; left -= 8, at += 8) hash = std::rotl(hash ^ mixWord(0, littleEndianWord(at)), 27) * PRIME_1 + PRIME_3;
    for (; left > 0; --left, ++at) hash = std::rotl(hash ^ (*at * PRIME_3), 11) * PRIME_1;
    return finalMix(hash);
}

std::uint32_t recordChecksum(std::span<const std::uint8_t, FormatLogRecord::SIZE - 4> bytes) {
    // Every product is independent of the others, so that they overlap; a change to any one word
    // changes the sum, for each key is odd. Unrolled: the loop's own steps would outnumber its work.
    std::uint64_t sum = PRIME_3;
#pragma GCC unroll 16
    // Covers the eleven full words, bytes 0 to 87; the last word is left out because eight bytes
    // read there would run past the 92.
    for (std::size_t word = 0; word + 1 < RECORD_WORDS; ++word) sum += littleEndianWord(bytes.data() + 8 * word) * RECORD_KEYS[word];
    // Bytes 88 to 91. The value is widened before the multiplication so that the product keeps all
    // 64 bits.
    sum += std::uint64_t{readLittleEndian32(bytes.subspan<8 * (RECORD_WORDS - 1)>())} * RECORD_KEYS.back();
    return finalMix(sum);
}

void FormatStateHeader::write16(std::size_t at, std::uint16_t value) {
    writeLittleEndian16(std::span(bytes_).subspan(at), value);
}

void FormatStateHeader::write32(std::size_t at, std::uint32_t value) {
    writeLittleEndian32(std::span(bytes_).subspan(at), value);
}

// The offsets must agree with those the header's accessors read. `checksum` has to be a
// wordChecksum, since the version written is 2; the reserved bytes stay zero.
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

// Copies without judging: the fields mean nothing until checkFormatStateHeader has accepted them.
FormatStateHeader FormatStateHeader::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    FormatStateHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes_.begin());
    return header;
}

bool FormatStateHeader::hasMagic() const { return std::equal(MAGIC.begin(), MAGIC.end(), bytes_.begin()); }

FormatLogRecord FormatLogRecord::of(std::uint32_t track, const TrackFormat& format) {
    FormatLogRecord record;
    writeLittleEndian32(record.bytes_, track);
    std::copy(format.bytes().begin(), format.bytes().end(), record.bytes_.begin() + TRACK_AT);
    // Taken last, once the track number and the format are in place, as it covers both.
    const std::uint32_t checksum = recordChecksum(std::span(record.bytes_).first<CHECKSUM_AT>());
    writeLittleEndian32(std::span(record.bytes_).subspan(CHECKSUM_AT), checksum);
    return record;
}

FormatLogRecord FormatLogRecord::fromBytes(std::span<const std::uint8_t, SIZE> bytes) {
    FormatLogRecord record;
    std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
    return record;
}

bool FormatLogRecord::intact() const { return recordIntact(bytes_); }

// Returns whatever the bytes say, so ask intact() first, and compare with the drive's number of
// tracks before using it as an index.
std::uint32_t FormatLogRecord::track() const {
    return readLittleEndian32(bytes_);
}

TrackFormat FormatLogRecord::format() const {
    return TrackFormat::fromBytes(std::span(bytes_).subspan<TRACK_AT, TrackFormat::SIZE>());
}

// A view, not a copy: it is valid only as long as the tracks are, and shows later changes to them.
// It relies on each TrackFormat taking up exactly SIZE bytes in the array.
std::span<const std::uint8_t> formatStateRecords(std::span<const TrackFormat> tracks) {
    return {reinterpret_cast<const std::uint8_t*>(tracks.data()), tracks.size() * TrackFormat::SIZE};
}

// The track count comes from `geometry` but the checksum from `tracks`, so there must be one entry
// per track of that geometry; otherwise the length check refuses the snapshot when it is read.
FormatStateHeader formatStateHeader(const DiskGeometry& geometry, std::span<const TrackFormat> tracks) {
    return FormatStateHeader::of(geometry, wordChecksum(formatStateRecords(tracks)));
}

std::vector<std::uint8_t> encodeFormatState(const DiskGeometry& geometry, std::span<const TrackFormat> tracks) {
    const auto header = formatStateHeader(geometry, tracks);
    const auto records = formatStateRecords(tracks);
    std::vector<std::uint8_t> bytes(FormatStateHeader::SIZE + records.size());
    std::copy(header.bytes().begin(), header.bytes().end(), bytes.begin());
    std::copy(records.begin(), records.end(), bytes.begin() + FormatStateHeader::SIZE);
    return bytes;
}

Outcome<Done> checkFormatStateHeader(const FormatStateHeader& header, const DiskGeometry& geometry,
                                     std::size_t recordBytes) {
    // Checked first, because in a file of another sort the version and geometry would be chance
    // bytes.
    if (!header.hasMagic()) return Diagnostic{"", 0, "not a format state (no KORVELFS header)"};
    if (header.version() != FormatStateHeader::FIRST_VERSION && header.version() != FormatStateHeader::VERSION) {
        return Diagnostic{"", 0, "format state version " + std::to_string(header.version()) + " is not known"};
    }
    if (!(header.geometry() == geometry) || header.trackCount() != geometry.tracks()) {
        return Diagnostic{"", 0, "format state is of geometry " + std::to_string(header.geometry().cylinders) + "x" +
                                     std::to_string(header.geometry().heads) + "x" +
                                     std::to_string(header.geometry().sectorsPerTrack) + ", not the drive's"};
    }
    // The length must match exactly, so both a cut-off file and one with extra bytes are refused:
    // 2,460 tracks need 216,480 bytes. Widening to size_t comes before the multiplication so that
    // it is not done in 32 bits.
    if (recordBytes != std::size_t{geometry.tracks()} * TrackFormat::SIZE) {
        return Diagnostic{"", 0, "format state holds " + std::to_string(recordBytes) + " bytes of tracks, not " +
                                     std::to_string(std::size_t{geometry.tracks()} * TrackFormat::SIZE)};
    }
    return Done{};
}

Outcome<Done> checkFormatStateRecords(const FormatStateHeader& header, std::span<const std::uint8_t> records) {
    if (checksumOf(header.version(), records) != header.checksum()) return Diagnostic{"", 0, "format state is damaged (checksum)"};
    return Done{};
}

Outcome<std::vector<TrackFormat>> decodeFormatState(std::span<const std::uint8_t> bytes, const DiskGeometry& geometry) {
    // Needed before first<SIZE>(), which requires that many bytes to be there.
    if (bytes.size() < FormatStateHeader::SIZE) return Diagnostic{"", 0, "too short to be a format state"};
    const auto header = FormatStateHeader::fromBytes(bytes.first<FormatStateHeader::SIZE>());
    const auto records = bytes.subspan(FormatStateHeader::SIZE);
    // Also proves that records.size() equals the size of `decoded`, which the memcpy below depends
    // on.
    KORVEL_TRY(checkFormatStateHeader(header, geometry, records.size()));
    KORVEL_TRY(checkFormatStateRecords(header, records));
    std::vector<TrackFormat> decoded(geometry.tracks());
    std::memcpy(decoded.data(), records.data(), records.size());
    return decoded;
}

FormatLogScan scanFormatLog(std::span<const std::uint8_t> bytes, std::span<TrackFormat> tracks) {
    // One pass over the records: a log of formats the tracks already hold (as every format call
    // logged before only changes were) is read once and writes nothing.
    std::size_t intact = 0;
    // Start values for an empty range: if no record changes a track, `first` stays at or above
    // `last` and the result is an empty span.
    std::size_t first = tracks.size();
    std::size_t last = 0;
    for (; bytes.size() >= FormatLogRecord::SIZE; bytes = bytes.subspan(FormatLogRecord::SIZE), ++intact) {
        const auto record = bytes.first<FormatLogRecord::SIZE>();
        const std::uint32_t track = readLittleEndian32(record);
        // The scan ends here instead of skipping the record, so intact ones further on are not
        // counted. The range check protects the index on the next line.
        if (!recordIntact(record) || track >= tracks.size()) break;
        // Compared with the tracks as they are now, not as earlier records would leave them. That
        // is enough: the first record to alter a track differs from its present content, so the
        // range covers each track that applying writes to.
        if (std::memcmp(&tracks[track], record.data() + TRACK_AT, TrackFormat::SIZE) != 0) {
            first = std::min<std::size_t>(first, track);
            last = std::max<std::size_t>(last, track + 1);
        }
    }
    // The span runs unbroken between its ends: changes to tracks 7 and 3 give first 3 and last 8,
    // so tracks 3 to 7, with 4 to 6 included though unchanged.
    return {intact, first < last ? tracks.subspan(first, last - first) : std::span<TrackFormat>{}};
}

// Neither checksum nor track number is checked here, so pass only the records scanFormatLog
// counted for the same tracks. Order matters: of several records for one track, the last one
// stands.
void applyFormatRecords(std::span<const std::uint8_t> records, std::span<TrackFormat> tracks) {
    for (; records.size() >= FormatLogRecord::SIZE; records = records.subspan(FormatLogRecord::SIZE)) {
        const std::uint32_t track = readLittleEndian32(records);
        // Where the record holds what the track holds already, nothing is written: a page of a
        // mapped snapshot that no record changes is never copied.
        if (std::memcmp(&tracks[track], records.data() + TRACK_AT, TrackFormat::SIZE) != 0) {
            std::memcpy(static_cast<void*>(&tracks[track]), records.data() + TRACK_AT, TrackFormat::SIZE);
        }
    }
}

// Running the same log again leaves the tracks as they are, since each already holds its last
// record; the count returned is the same and includes records that changed nothing.
std::size_t replayFormatLog(std::span<const std::uint8_t> bytes, std::span<TrackFormat> tracks) {
    const std::size_t intact = scanFormatLog(bytes, tracks).intact;
    applyFormatRecords(bytes.first(intact * FormatLogRecord::SIZE), tracks);
    return intact;
}

}  // namespace korvel::pc
