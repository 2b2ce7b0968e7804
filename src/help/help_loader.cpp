#include "help/help_loader.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "help/help_context.h"
#include "help/help_text.h"
#include "ui/decimal.h"

namespace korvel {

namespace {

constexpr std::string_view HELP_FILE_NAME = "hlpa.txt";
constexpr std::size_t ANCHOR_DIGITS = 2;

// A byte FFh ends the text before its length.
std::size_t textEnd(const HelpDocument& document) {
    const auto text = std::span(document.text).first(document.length);
    return static_cast<std::size_t>(std::find(text.begin(), text.end(), HELP_TEXT_END_BYTE) -
                                    text.begin());
}

// Splits the text into sections at the separator lines and counts each section's lines. A
// separator beyond the fifteenth ends the scan: the rest of the text belongs to no section.
void buildSectionTable(HelpDocument& document) {
    const std::size_t end = textEnd(document);
    std::size_t position = 0;
    std::size_t current = 0;
    document.sections.fill({});
    document.sectionCount = 1;
    while (position < end) {
        HelpSection& section = document.sections[current];
        if (document.text[position] == CARRIAGE_RETURN) {
            ++section.lineCount;
            position += LINE_END_BYTES;
        } else if (isHelpPairAt(document, position, end, HELP_SEPARATOR_BYTE)) {
            // The next section starts behind the separator line, never past the text's end.
            position = std::min(position + SEPARATOR_LINE_BYTES, end);
            section.end = static_cast<std::uint16_t>(position);
            if (current + 1 == MAX_HELP_SECTIONS) {
                return;
            }
            ++current;
            document.sections[current] = {static_cast<std::uint16_t>(position), 0, 0};
            document.sectionCount = static_cast<std::uint8_t>(current + 1);
        } else if (isHelpPairAt(document, position, end, HELP_MARKER_BYTE)) {
            position = helpLineEnd(document, position, end);
        } else {
            ++position;
        }
    }
    document.sections[current].end = static_cast<std::uint16_t>(std::min(position, end));
}

// The anchor number of a marker line: one or two digits, 1 to 20, right before its CR. Any other
// marker line defines no anchor.
std::optional<std::size_t> anchorNumber(HelpContext& h, std::size_t position, std::size_t end) {
    const HelpDocument& document = h.help.document;
    const std::size_t digits = position + 2;
    if (digits >= end) {
        return std::nullopt;
    }
    const auto text = std::span<const std::uint8_t>(document.text).subspan(digits, end - digits);
    const DecimalParse parsed = parseDecimal(text, std::min(ANCHOR_DIGITS, text.size()));
    const bool endsAtCarriageReturn =
        parsed.stop > 0 && parsed.stop < text.size() && text[parsed.stop] == CARRIAGE_RETURN;
    if (!endsAtCarriageReturn || parsed.value < 1 || parsed.value > MAX_HELP_ANCHORS) {
        return std::nullopt;
    }
    return parsed.value;
}

void indexSectionAnchors(HelpContext& h, std::size_t sectionIndex) {
    const HelpDocument& document = h.help.document;
    const HelpSection& section = document.sections[sectionIndex];
    auto& anchors = h.help.document.anchors[sectionIndex];
    std::size_t position = section.start;
    std::uint16_t line = 1;
    while (position < section.end) {
        if (isHelpPairAt(document, position, section.end, HELP_MARKER_BYTE)) {
            const auto number = anchorNumber(h, position, section.end);
            position = helpLineEnd(document, position, section.end);
            if (number) {
                // The help for the item begins on the line after its marker.
                anchors[*number - 1] = {static_cast<std::uint16_t>(position), line};
            }
        } else if (document.text[position] == CARRIAGE_RETURN) {
            if (++line > section.lineCount) {
                return;
            }
            position += LINE_END_BYTES;
        } else {
            ++position;
        }
    }
}

}  // namespace

void loadHelpText(HelpContext& h) {
    HelpDocument& document = h.help.document;
    document.length = 0;
    document.sectionCount = 0;
    document.helpAvailable = true;
    const DosResult opened = h.dos.openFile(HELP_FILE_NAME, dos_access::READ);
    if (opened.failed()) {
        document.helpAvailable = false;
        return;
    }
    const DosResult read = h.dos.readFile(opened.ax, document.text);
    h.dos.closeFile(opened.ax);
    if (read.failed()) {
        document.helpAvailable = false;
        return;
    }
    document.length = static_cast<std::uint16_t>(std::min<std::size_t>(read.ax, HELP_TEXT_MAX));
    buildSectionTable(document);
}

void indexHelpAnchors(HelpContext& h) {
    HelpDocument& document = h.help.document;
    for (auto& anchors : document.anchors) {
        anchors.fill({});
    }
    if (!document.helpAvailable) {
        return;
    }
    const std::size_t anchored = std::min<std::size_t>(document.sectionCount, ANCHORED_SECTIONS);
    for (std::size_t section = 0; section < anchored; ++section) {
        indexSectionAnchors(h, section);
    }
}

}  // namespace korvel
