/*
 * Holds the command tail given at construction and turns termination into a thrown ProgramExit;
 * buildCommandTail makes such a tail from separate words.
 */
#include "platform/pc/program_segment_emulation.h"

#include "platform/pc/program_exit.h"

namespace korvel::pc {

ProgramSegmentEmulation::ProgramSegmentEmulation(CommandTailBytes tail) : tail_(tail) {}

CommandTailBytes ProgramSegmentEmulation::commandTail() { return tail_; }

void ProgramSegmentEmulation::terminate(std::uint8_t status) { throw ProgramExit{status}; }

std::optional<CommandTailBytes> buildCommandTail(const std::vector<std::string>& words) {
    CommandTailBytes tail{};
    std::size_t length = 0;
    for (const std::string& word : words) {
        // The 1 counts the word's leading blank. "/F" and "C:" give length 6: byte 0 holds 6, the
        // text fills bytes 1 to 6 and CR is byte 7.
        if (length + 1 + word.size() > MAX_COMMAND_TAIL) return std::nullopt;
        tail[1 + length++] = ' ';
        for (const char c : word) tail[1 + length++] = static_cast<std::uint8_t>(c);
    }
    tail[0] = static_cast<std::uint8_t>(length);
    tail[1 + length] = 0x0D;
    return tail;
}

}  // namespace korvel::pc
