/*
 * Walks the help text by position without changing it, up to an exclusive end given directly or as
 * section.end. findHelpLine uses the other two functions to step over marker lines while it counts
 * line ends.
 */
#include "help/help_text.h"

#include <algorithm>

namespace korvel {

bool isHelpPairAt(const HelpDocument& document, std::size_t position, std::size_t end,
                  std::uint8_t pairByte) {
    // The bounds test comes first, so a lone byte just before end is not paired with one beyond
    // it.
    return position + 1 < end && document.text[position] == pairByte &&
           document.text[position + 1] == pairByte;
}

std::size_t helpLineEnd(const HelpDocument& document, std::size_t position, std::size_t end) {
    while (position < end && document.text[position] != CARRIAGE_RETURN) {
        ++position;
    }
    // A CR in the last byte before end would otherwise give end + 1.
    return std::min(position + LINE_END_BYTES, end);
}

HelpLine findHelpLine(const HelpDocument& document, const HelpSection& section,
                      std::uint16_t number) {
    HelpLine line{section.start, 1};
    std::size_t position = section.start;
    while (line.number < number && position < section.end) {
        if (isHelpPairAt(document, position, section.end, HELP_MARKER_BYTE)) {
            position = helpLineEnd(document, position, section.end);
        } else if (document.text[position] == CARRIAGE_RETURN) {
            position = std::min<std::size_t>(position + LINE_END_BYTES, section.end);
            line = {static_cast<std::uint16_t>(position), static_cast<std::uint16_t>(line.number + 1)};
        } else {
            ++position;
        }
    }
    return line;
}

}  // namespace korvel
