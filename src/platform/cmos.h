// The CMOS RAM behind ports 70h (index; bit 7 is the NMI mask) and 71h (data).
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

// Register 12h: drive 0's type in the high nibble, drive 1's in the low nibble (0 = no drive,
// 15 = the type is in an extended register).
inline constexpr std::uint8_t CMOS_FIXED_DISK_TYPES = 0x12;
// Bit 7 of an index written to port 70h keeps NMI disabled; it is not part of the index.
inline constexpr std::uint8_t CMOS_NMI_DISABLED = 0x80;
// The AT's CMOS holds registers 00h to 3Fh; an index above them reaches them again.
inline constexpr std::size_t CMOS_REGISTERS = 64;

class CmosService {
public:
    virtual ~CmosService() = default;

    virtual void writeIndex(std::uint8_t value) = 0;  // OUT 70h
    virtual std::uint8_t readData() = 0;              // IN 71h
};

}  // namespace korvel
