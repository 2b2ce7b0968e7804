// Where each sector's data lies in the raw image, at the edges of the geometry.
#include <gtest/gtest.h>

#include "platform/pc/disk_geometry.h"

namespace korvel::pc {
namespace {

struct OffsetCase {
    unsigned cylinder, head, sector;
    std::optional<std::uint64_t> offset;
};

TEST(DiskGeometry, SectorOffsetsAtTheEdges) {
    const DiskGeometry drive{615, 4, 17};
    const OffsetCase cases[] = {
        {0, 0, 1, 0},
        {0, 0, 17, 16 * 512},
        {0, 0, 0, std::nullopt},
        {0, 0, 18, std::nullopt},
        {0, 3, 1, 3 * 17 * 512},
        {0, 4, 1, std::nullopt},
        {1, 0, 1, 4 * 17 * 512},
        {614, 3, 17, ((614ull * 4 + 3) * 17 + 16) * 512},
        {615, 0, 1, std::nullopt},
    };
    for (const OffsetCase& c : cases) {
        EXPECT_EQ(sectorOffset(drive, c.cylinder, c.head, c.sector), c.offset)
            << "cylinder " << c.cylinder << " head " << c.head << " sector " << c.sector;
    }
    // The last sector ends exactly where the image does.
    EXPECT_EQ(*sectorOffset(drive, 614, 3, 17) + 512, drive.imageBytes());
}

TEST(DiskGeometry, FewerSectorsPerTrackKeepSeventeenSlots) {
    const DiskGeometry drive{2, 2, 16};
    EXPECT_EQ(sectorOffset(drive, 1, 0, 16), ((1ull * 2 + 0) * 17 + 15) * 512);
    EXPECT_EQ(sectorOffset(drive, 1, 0, 17), std::nullopt);
    EXPECT_EQ(drive.imageBytes(), 4u * 17 * 512);
}

}  // namespace
}  // namespace korvel::pc
