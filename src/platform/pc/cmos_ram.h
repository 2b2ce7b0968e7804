// The AT's CMOS RAM behind ports 70h (index) and 71h (data).
#pragma once

#include <array>
#include <cstdint>

#include "platform/cmos.h"

namespace korvel::pc {


class CmosRam : public CmosService {
public:
    // Register 12h as the machine description sets it (CMOS_FIXED_DISK_TYPES).
    explicit CmosRam(std::uint8_t fixedDiskTypes);

    void writeIndex(std::uint8_t value) override;
    std::uint8_t readData() override;

private:
    std::array<std::uint8_t, CMOS_REGISTERS> registers_{};
    std::uint8_t index_ = 0;
};

}  // namespace korvel::pc
