// The in-memory image that stands in for an image file: a transfer that leaves the image fails
// as a short transfer of the file does, and moves nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/pc/memory_disk_image.h"

namespace korvel::pc {
namespace {

TEST(MemoryDiskImage, ARangeThatLeavesTheImageFailsAndMovesNothing) {
    MemoryDiskImage image({2, 1, 17});  // 2 tracks: 34 sectors
    const std::uint64_t size = image.data().size();
    ASSERT_EQ(size, 34u * SECTOR_BYTES);
    std::array<std::uint8_t, SECTOR_BYTES> sector{};
    sector.fill(0xA5);

    // The last sector moves both ways; the range ends exactly at the image's end.
    image.writeData(size - SECTOR_BYTES, sector);
    std::array<std::uint8_t, SECTOR_BYTES> back{};
    image.readData(size - SECTOR_BYTES, back);
    EXPECT_EQ(back, sector);

    struct Case {
        std::uint64_t offset;
        const char* what;
    };
    for (const Case& c : {Case{size - SECTOR_BYTES + 1, "one byte past the end"}, Case{size, "at the end"},
                          Case{~std::uint64_t{0} - 100, "an offset whose sum wraps"}}) {
        SCOPED_TRACE(c.what);
        back.fill(0x11);
        EXPECT_THROW(image.readData(c.offset, back), DiskImageError);
        EXPECT_EQ(back[0], 0x11) << "nothing read";
        EXPECT_THROW(image.writeData(c.offset, sector), DiskImageError);
        EXPECT_THROW(image.zeroData(c.offset, SECTOR_BYTES), DiskImageError);
    }
    image.readData(size - SECTOR_BYTES, back);
    EXPECT_EQ(back, sector) << "the last sector is untouched by the refused calls";
}

}  // namespace
}  // namespace korvel::pc
