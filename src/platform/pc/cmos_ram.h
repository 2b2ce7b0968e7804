// The AT's CMOS RAM behind ports 70h (index) and 71h (data).
#pragma once

#include <array>
#include <cstdint>

#include "platform/cmos.h"

namespace korvel::pc {

inline constexpr std::uint8_t CMOS_FIXED_DISK_TYPES = 0x12;

class CmosRam : public CmosService {
public:
    // Register 12h: drive 0's type in the high nibble, drive 1's in the low nibble
    // (0 = no drive, 15 = the type is in an extended register).
    explicit CmosRam(std::uint8_t fixedDiskTypes);

    void writeIndex(std::uint8_t value) override;
    std::uint8_t readData() override;

private:
    std::array<std::uint8_t, 64> registers_{};
    std::uint8_t index_ = 0;
};

}  // namespace korvel::pc
