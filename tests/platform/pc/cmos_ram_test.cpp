/*
 * Checks which CMOS index values reach the byte given to the constructor.
 */
#include <gtest/gtest.h>

#include "platform/pc/cmos_ram.h"

namespace korvel::pc {
namespace {

TEST(CmosRam, IndexIgnoresTheNmiMaskBit) {
    struct Case { std::uint8_t index; std::uint8_t value; };
    // 92h is 12h with bit 7 set and 52h is 12h with bit 6 set; both must select 12h.
    const Case cases[] = {{0x12, 0x2F}, {0x92, 0x2F}, {0x52, 0x2F}, {0x10, 0x00}, {0x13, 0x00}};
    CmosRam cmos(0x2F);
    for (const Case& c : cases) {
        cmos.writeIndex(c.index);
        EXPECT_EQ(cmos.readData(), c.value) << "index " << int{c.index};
        EXPECT_EQ(cmos.readData(), c.value) << "index " << int{c.index} << ", read again";
    }
}

}  // namespace
}  // namespace korvel::pc
