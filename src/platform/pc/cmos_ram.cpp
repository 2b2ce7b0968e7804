#include "platform/pc/cmos_ram.h"

namespace korvel::pc {

CmosRam::CmosRam(std::uint8_t fixedDiskTypes) { registers_[CMOS_FIXED_DISK_TYPES] = fixedDiskTypes; }

void CmosRam::writeIndex(std::uint8_t value) {
    // The NMI bit is not part of the index; the registers repeat above the last.
    index_ = value & ~CMOS_NMI_DISABLED & (CMOS_REGISTERS - 1);
}

std::uint8_t CmosRam::readData() { return registers_[index_]; }

}  // namespace korvel::pc
