// The format state's bytes: a snapshot and log records written with an earlier checksum are still
// read, and a change of one byte or a record of zeros never passes any checksum.
#include "platform/pc/disk_format_state.h"

#include <gtest/gtest.h>

#include <array>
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
        const auto read = decodeFormatState(bytes, SMALL);
        ASSERT_TRUE(read) << read.problem().text();
        EXPECT_EQ(*read, tracks);
        const auto problemOf = [](const Outcome<std::vector<TrackFormat>>& refused) {
            EXPECT_FALSE(refused);
            return refused ? std::string() : refused.problem().text();
        };
        for (const std::size_t at : {FormatStateHeader::SIZE, bytes.size() / 2, bytes.size() - 1}) {
            auto damaged = bytes;
            damaged[at] ^= 0x04;
            const std::string problem = problemOf(decodeFormatState(damaged, SMALL));
            EXPECT_NE(problem.find("damaged"), std::string::npos) << "byte " << at << ": " << problem;
        }
        auto unknown = bytes;
        unknown[8] = 3;
        const std::string problem = problemOf(decodeFormatState(unknown, SMALL));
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

// As the record checksum does for the log records written with it: checked bytes of zeros (whose
// checksum is not zero, so that a record of zeros fails) and two patterns.
TEST(FormatState, TheRecordChecksumKeepsTheValuesItHasWritten) {
    const struct {
        std::uint8_t step;
        std::uint32_t checksum;
    } cases[] = {{0, 0x0DF90781u}, {1, 0x0FC7E818u}, {7, 0xAF9CC80Cu}};
    for (const auto& c : cases) {
        std::array<std::uint8_t, FormatLogRecord::SIZE - 4> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * c.step + c.step);
        EXPECT_EQ(recordChecksum(bytes), c.checksum) << "step " << unsigned{c.step};
    }
}

// Two log records as the code before the record checksum wrote them (with the word checksum):
// track 5 at interleave 3, then track 3 with sector 7 flagged bad.
std::vector<std::uint8_t> wordChecksumRecords() {
    const char* const hex =
        "050000000111020001010002000107000200010d00020001020002000108000200010e00020001030002000109000200010f00"
        "02000104000200010a00020001100002000105000200010b00020001110002000106000200010c0000f779caf9"
        "0300000001110200010100020001020002000103000200010400020001050002000106000200010780020001080002000109"
        "000200010a000200010b000200010c000200010d000200010e000200010f000200011000020001110000d583792b";
    std::vector<std::uint8_t> bytes;
    for (const char* at = hex; at[0] != '\0'; at += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(at, 2), nullptr, 16)));
    return bytes;
}

TEST(FormatState, LogRecordsOfEveryChecksumReplayAndZerosOrACutOneEndTheLog) {
    const auto written = FormatLogRecord::of(4, TrackFormat::interleaved(2, 0, 17, 2));
    // The same record as the first version wrote it.
    auto first = written.bytes();
    const std::uint32_t checksum = formatChecksum(std::span(first).first(92));
    for (std::size_t i = 0; i < 4; ++i) first[92 + i] = static_cast<std::uint8_t>(checksum >> (8 * i));
    ASSERT_NE(first, written.bytes());

    std::vector<std::uint8_t> log = wordChecksumRecords();
    log.insert(log.end(), written.bytes().begin(), written.bytes().end());
    log.insert(log.end(), first.begin(), first.end());
    const auto later = FormatLogRecord::of(1, TrackFormat::interleaved(0, 1, 17, 4));
    log.insert(log.end(), later.bytes().begin(), later.bytes().end());
    log[log.size() - 30] ^= 0x01;                 // the fifth record damaged, as a kill may leave it
    log.resize(log.size() + 3 * FormatLogRecord::SIZE, 0);  // then room never written
    std::vector<TrackFormat> tracks(SMALL.tracks());
    EXPECT_EQ(replayFormatLog(log, tracks), 4u);
    EXPECT_EQ(tracks[5], TrackFormat::interleaved(2, 1, 17, 3));
    std::vector<SectorId> ids;
    for (unsigned s = 1; s <= 17; ++s) ids.push_back({2, 1, static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s == 7 ? 0x80 : 0)});
    EXPECT_EQ(tracks[3], TrackFormat::formatted(ids));
    EXPECT_EQ(tracks[4], TrackFormat::interleaved(2, 0, 17, 2));
    EXPECT_EQ(tracks[1], TrackFormat{});
    // A change of any one byte of a record of any kind ends the log there.
    for (std::size_t at = 0; at < 4 * FormatLogRecord::SIZE; at += 13) {
        auto damaged = log;
        damaged[at] ^= 0x10;
        std::vector<TrackFormat> replayed(SMALL.tracks());
        EXPECT_EQ(replayFormatLog(damaged, replayed), at / FormatLogRecord::SIZE) << "byte " << at;
    }

    std::array<std::uint8_t, FormatLogRecord::SIZE> zeros{};
    EXPECT_FALSE(FormatLogRecord::fromBytes(zeros).intact());
}

}  // namespace
}  // namespace korvel::pc
