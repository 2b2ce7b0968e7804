// The interleave orders a maker lays down and what a drive's format state is summed up as.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/disk_format_summary.h"
#include "platform/pc/memory_disk_image.h"

namespace korvel::pc {
namespace {

TEST(DiskFormatSummary, InterleaveOrdersAndTheirDetection) {
    struct Case {
        unsigned sectors, interleave;
        std::vector<unsigned> order;
    };
    // Each next sector goes interleave slots further round the track, or to the next free slot if
    // that one is taken. With 6 sectors at 4, sectors 1, 2 and 3 take slots 0, 4 and 2; sector 4
    // meets slot 0 again and moves to 1, then 5 and 6 take slots 5 and 3.
    const Case cases[] = {
        {17, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {17, 2, {1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7, 16, 8, 17, 9}},
        {17, 3, {1, 7, 13, 2, 8, 14, 3, 9, 15, 4, 10, 16, 5, 11, 17, 6, 12}},
        {16, 2, {1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 8, 16}},
        {6, 4, {1, 4, 3, 6, 2, 5}},
    };
    for (const Case& c : cases) {
        const auto order = interleaveOrder(c.sectors, c.interleave);
        // Only the first c.sectors entries are compared, as those are the ones that describe the
        // track.
        EXPECT_EQ(std::vector<unsigned>(order.begin(), order.begin() + c.sectors), c.order)
            << c.sectors << " sectors at interleave " << c.interleave;
        EXPECT_EQ(interleaveOf(TrackFormat::interleaved(0, 0, c.sectors, c.interleave)), c.interleave);
    }
    // 0 means that no interleave was recognised, here for the order 2, 1, 3 and for a track never
    // formatted.
    std::array<SectorId, 3> swapped{{{0, 0, 2, 0}, {0, 0, 1, 0}, {0, 0, 3, 0}}};
    EXPECT_EQ(interleaveOf(TrackFormat::formatted(swapped)), 0u);
    EXPECT_EQ(interleaveOf(TrackFormat{}), 0u);
}

TEST(DiskFormatSummary, CountsFormattedTracksInterleavesAndBadFlags) {
    // Eight tracks, numbered cylinder * 2 + head, so track 3 is 1/1.
    MemoryDiskImage image({4, 2, 17});
    formatAtFactory(image, 3);
    image.setTrack(1, TrackFormat{});                                 // 0/1 never formatted
    image.setTrack(2, TrackFormat::interleaved(1, 0, 17, 1));         // 1/0 at interleave 1
    std::array<SectorId, 17> ids{};
    for (std::uint8_t s = 1; s <= 17; ++s) ids[s - 1] = {1, 1, s, format_flag::BAD};
    image.setTrack(3, TrackFormat::formatted(ids));                   // 1/1 all bad
    for (std::uint8_t s = 1; s <= 17; ++s) ids[s - 1] = {2, 0, s, s == 9 ? format_flag::BAD : format_flag::GOOD};
    image.setTrack(4, TrackFormat::formatted(ids));                   // 2/0 sector 9 bad
    image.setTrack(6, TrackFormat::formatted({}));                    // 3/0 formatted with no sectors

    const FormatSummary summary = summariseFormat(image);
    EXPECT_EQ(summary.tracks, 8u);
    EXPECT_EQ(summary.formattedTracks, 7u);
    // Tracks 2, 3 and 4 run in order from 1 to 17 and count as interleave 1 whatever their flags;
    // 0, 5 and 7 keep the factory's 3.
    EXPECT_EQ(summary.interleaves, (std::map<unsigned, std::uint32_t>{{1, 3}, {3, 3}}));
    EXPECT_EQ(summary.irregularTracks, 0u);
    // A track with all 17 sectors flagged is listed once here, and none of its sectors appear in
    // badSectors.
    EXPECT_EQ(summary.badTracks, (std::vector<TrackPlace>{{1, 1}}));
    EXPECT_EQ(summary.badSectors, (std::vector<SectorPlace>{{2, 0, 9}}));
    EXPECT_EQ(summary.emptyTracks, (std::vector<TrackPlace>{{3, 0}}));
}

}  // namespace
}  // namespace korvel::pc
