/*
 * Checks how a disk address packs the cylinder into two bytes and unpacks it again, up to and past
 * the ten bits that fit.
 */
#include <gtest/gtest.h>

#include "platform/fixed_disk.h"

namespace korvel {
namespace {

TEST(DiskAddress, EncodesCylinderHighBitsInTheSectorByte) {
    struct Case { std::uint16_t cylinder; std::uint8_t cylinderByte, sectorByte; std::uint16_t decoded; };
    // 1023 (3FFh) leaves FFh and sets the top two bits above sector 1, C0h + 1 = C1h; 1024 wraps
    // to 0.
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
