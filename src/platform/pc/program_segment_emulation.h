// The program-segment prefix DOS gives the program: its command tail and the terminate call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/program_segment.h"

namespace korvel::pc {

class ProgramSegmentEmulation : public ProgramSegmentService {
public:
    explicit ProgramSegmentEmulation(CommandTailBytes tail);

    CommandTailBytes commandTail() override;
    // Throws ProgramExit{status}, which the host entry or the test catches.
    [[noreturn]] void terminate(std::uint8_t status) override;

private:
    CommandTailBytes tail_;
};

// The longest command tail, its leading blank included (the CR follows it).
inline constexpr std::size_t MAX_COMMAND_TAIL = 126;

// The tail DOS builds from the words after the program's name: a leading blank, the words joined
// by blanks, then CR; the length byte counts the characters before the CR. No words give an
// empty tail. nullopt when the words do not fit.
std::optional<CommandTailBytes> buildCommandTail(const std::vector<std::string>& words);

}  // namespace korvel::pc
