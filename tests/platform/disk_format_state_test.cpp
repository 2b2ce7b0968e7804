// The format state's bytes: a snapshot and log records written with the first version's checksum
// are still read, and a change of one byte or a record of zeros never passes either checksum.
#include "platform/pc/disk_format_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::pc {
namespace {

constexpr DiskGeometry SMALL{3, 2, 17};

std::vector<TrackFormat> someTracks() {
    std::vector<TrackFormat> tracks(SMALL.tracks());
    for (unsigned head = 0; head < 2; ++head) tracks[head] = TrackFormat::interleaved(0, head, 17, 3);
    tracks[5] = TrackFormat::interleaved(2, 1, 9, 1);
    return tracks;
}

// A snapshot as the first version wrote it: version 1 and the byte-wise checksum.
std::vector<std::uint8_t> firstVersionSnapshot(const std::vector<TrackFormat>& tracks) {
    std::vector<std::uint8_t> bytes = encodeFormatState(SMALL, tracks);
    const std::uint32_t checksum = formatChecksum(std::span(bytes).subspan(FormatStateHeader::SIZE));
    bytes[8] = 1;
    bytes[9] = 0;
    for (std::size_t i = 0; i < 4; ++i) bytes[20 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
    return bytes;
}

TEST(FormatState, BothVersionsOfTheSnapshotReadTheSameAndADamagedOneIsRefused) {
    const auto tracks = someTracks();
    const std::vector<std::uint8_t> current = encodeFormatState(SMALL, tracks);
    EXPECT_EQ(current[8], FormatStateHeader::VERSION);
    for (const auto& bytes : {current, firstVersionSnapshot(tracks)}) {
        SCOPED_TRACE("version " + std::to_string(bytes[8]));
        std::vector<TrackFormat> read;
        std::string problem;
        ASSERT_TRUE(decodeFormatState(bytes, SMALL, read, problem)) << problem;
        EXPECT_EQ(read, tracks);
        for (const std::size_t at : {FormatStateHeader::SIZE, bytes.size() / 2, bytes.size() - 1}) {
            auto damaged = bytes;
            damaged[at] ^= 0x04;
            EXPECT_FALSE(decodeFormatState(damaged, SMALL, read, problem)) << "byte " << at;
            EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
        }
        auto unknown = bytes;
        unknown[8] = 3;
        EXPECT_FALSE(decodeFormatState(unknown, SMALL, read, problem));
        EXPECT_NE(problem.find("version 3"), std::string::npos) << problem;
    }
}

// The snapshots and records written so far carry these values: a faster checksum must give the
// same ones, or every machine's format state would read as damaged. Lengths cover the empty
// input, a tail of bytes only, a log record's checked bytes and the four-lane body.
TEST(FormatState, TheWordChecksumKeepsTheValuesItHasWritten) {
    const struct {
        std::size_t length;
        std::uint32_t checksum;
    } cases[] = {{0, 0x6E91ED59u}, {7, 0x1BF881B8u}, {92, 0x40D00D82u}, {1000, 0xA0D4CC1Bu}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.length);
        for (std::size_t i = 0; i < c.length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
        EXPECT_EQ(wordChecksum(bytes), c.checksum) << c.length << " bytes";
    }
}

TEST(FormatState, LogRecordsOfEitherChecksumReplayAndZerosOrACutOneEndTheLog) {
    const auto written = FormatLogRecord::of(4, TrackFormat::interleaved(2, 0, 17, 2));
    // The same record as the first version wrote it.
    auto first = written.bytes();
    const std::uint32_t checksum = formatChecksum(std::span(first).first(92));
    for (std::size_t i = 0; i < 4; ++i) first[92 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
    ASSERT_NE(first, written.bytes());

    std::vector<std::uint8_t> log(written.bytes().begin(), written.bytes().end());
    log.insert(log.end(), first.begin(), first.end());
    const auto later = FormatLogRecord::of(1, TrackFormat::interleaved(0, 1, 17, 4));
    log.insert(log.end(), later.bytes().begin(), later.bytes().end());
    log[log.size() - 30] ^= 0x01;                 // the third record damaged, as a kill may leave it
    log.resize(log.size() + 3 * FormatLogRecord::SIZE, 0);  // then room never written
    std::vector<TrackFormat> tracks(SMALL.tracks());
    EXPECT_EQ(replayFormatLog(log, tracks), 2u);
    EXPECT_EQ(tracks[4], TrackFormat::interleaved(2, 0, 17, 2));
    EXPECT_EQ(tracks[1], TrackFormat{});

    std::array<std::uint8_t, FormatLogRecord::SIZE> zeros{};
    EXPECT_FALSE(FormatLogRecord::fromBytes(zeros).intact());
}

}  // namespace
}  // namespace korvel::pc
