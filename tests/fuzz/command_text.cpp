// Feeds command tails and command files of any bytes to the code search and the argument reader:
// every code found and every argument read must lie inside its text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "commands/command_records.h"
#include "commands/command_scan.h"
#include "platform/program_segment.h"

namespace {

// Scans the text from `start`; a byte of the text chooses each argument's kind.
void scanText(std::span<const std::uint8_t> text, std::size_t start) {
    using namespace korvel;
    std::size_t position = start;
    while (const auto code = findNextCommand(text, position)) {
        if (position > text.size() || static_cast<std::size_t>(*code) >= COMMAND_CODE_COUNT) __builtin_trap();
        const auto kind = (text[position - 1] & 1) ? ArgumentKind::FILE_NAME : ArgumentKind::NUMBER;
        const auto argument = readArgument(text, position, kind);
        if (position > text.size() || argument.data() < text.data() ||
            argument.data() + argument.size() > text.data() + text.size()) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel;
    const std::span<const std::uint8_t> input(data, size);

    // As a command tail: the length byte, any length, held to the 128 bytes of the tail.
    CommandTailBytes tail{};
    std::copy_n(input.begin(), std::min(input.size(), tail.size()), tail.begin());
    const std::size_t tailEnd = std::min<std::size_t>(std::size_t{tail[0]} + 1, tail.size());
    scanText(std::span<const std::uint8_t>(tail).first(tailEnd), 1);

    // As a command file: its first 255 bytes, scanned from the start.
    CommandFileBuffer file;
    file.length = std::min(input.size(), file.bytes.size());
    std::copy_n(input.begin(), file.length, file.bytes.begin());
    scanText(std::span<const std::uint8_t>(file.bytes).first(file.length), 0);
    return 0;
}
