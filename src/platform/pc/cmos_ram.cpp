#include "platform/pc/cmos_ram.h"

namespace korvel::pc {

CmosRam::CmosRam(std::uint8_t fixedDiskTypes) { registers_[CMOS_FIXED_DISK_TYPES] = fixedDiskTypes; }

void CmosRam::writeIndex(std::uint8_t value) {
    // The NMI bit is not part of the index; the 64 registers repeat above 3Fh.
    index_ = value & ~CMOS_NMI_DISABLED & 0x3F;
}

std::uint8_t CmosRam::readData() { return registers_[index_]; }

}  // namespace korvel::pc
