// The CMOS RAM behind ports 70h (index; bit 7 is the NMI mask) and 71h (data).
#pragma once

#include <cstdint>

namespace korvel {

class CmosService {
public:
    virtual ~CmosService() = default;

    virtual void writeIndex(std::uint8_t value) = 0;  // OUT 70h
    virtual std::uint8_t readData() = 0;              // IN 71h
};

}  // namespace korvel
