// The DOS program-segment prefix: the command tail, and the terminate call.
#pragma once

#include <array>
#include <cstdint>

namespace korvel {

// Offset 80h of the PSP: length byte, the characters typed after the program's name, CR.
using CommandTailBytes = std::array<std::uint8_t, 128>;

class ProgramSegmentService {
public:
    virtual ~ProgramSegmentService() = default;

    virtual CommandTailBytes commandTail() = 0;
    // Ends the program with its exit status; does not return.
    [[noreturn]] virtual void terminate(std::uint8_t status) = 0;
};

}  // namespace korvel
