// The fixed-disk interface's own rules: a disk address's cylinder bits, and the one interleave order
// that the program formats with, the emulation formats a new drive with and `korvel-machine show`
// recognises, over every interleave 0 to 20 for 1 to 17 sectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/fixed_disk.h"

namespace korvel {
namespace {

TEST(InterleaveOrder, EveryInterleaveForEverySectorCount) {
    for (std::size_t count = 1; count <= MAX_SECTORS_PER_TRACK; ++count) {
        for (std::size_t interleave = 0; interleave <= 20; ++interleave) {
            SCOPED_TRACE(::testing::Message() << count << " sectors, interleave " << interleave);
            const auto order = interleaveOrder(count, interleave);
            // Each sector number once in the first `count` positions, nothing after them.
            std::vector<std::uint8_t> sorted(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count));
            std::sort(sorted.begin(), sorted.end());
            std::vector<std::uint8_t> expected(count);
            std::iota(expected.begin(), expected.end(), std::uint8_t{1});
            EXPECT_EQ(sorted, expected);
            EXPECT_TRUE(std::all_of(order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                                    [](std::uint8_t s) { return s == 0; }));
            ASSERT_EQ(order[0], 1);

            // At or above the sector count, and at 0, the sectors follow in turn.
            const std::size_t step = interleave == 0 || interleave >= count ? 1 : interleave;
            std::array<std::size_t, MAX_SECTORS_PER_TRACK + 1> at{};
            for (std::size_t position = 0; position < count; ++position) at[order[position]] = position;
            for (std::uint8_t sector = 1; sector < count; ++sector) {
                // The next sector lies `step` positions on, or at the first position after that one
                // that no earlier sector holds.
                const std::size_t distance = (at[sector + 1] + count - at[sector]) % count;
                EXPECT_GE(distance, step) << "sector " << int{sector + 1};
                for (std::size_t skipped = step; skipped < distance; ++skipped) {
                    EXPECT_LE(order[(at[sector] + skipped) % count], sector) << "sector " << int{sector + 1};
                }
            }
        }
    }
}

TEST(InterleaveOrder, MoreSectorsThanATrackHoldsAreCutToSeventeen) {
    EXPECT_EQ(interleaveOrder(40, 2), interleaveOrder(17, 2));
}

TEST(DiskAddress, EncodesCylinderHighBitsInTheSectorByte) {
    struct Case { std::uint16_t cylinder; std::uint8_t cylinderByte, sectorByte; std::uint16_t decoded; };
    const Case cases[] = {{0, 0x00, 0x01, 0}, {255, 0xFF, 0x01, 255}, {256, 0x00, 0x41, 256},
                          {1023, 0xFF, 0xC1, 1023}, {1024, 0x00, 0x01, 0}, {1025, 0x01, 0x01, 1}};
    for (const Case& c : cases) {
        const DiskAddress a = DiskAddress::of(c.cylinder, 0, 1);
        EXPECT_EQ(a.cylinderByte, c.cylinderByte) << "cylinder " << c.cylinder;
        EXPECT_EQ(a.sectorByte, c.sectorByte) << "cylinder " << c.cylinder;
        EXPECT_EQ(a.cylinder(), c.decoded) << "cylinder " << c.cylinder;
    }
}

}  // namespace
}  // namespace korvel
