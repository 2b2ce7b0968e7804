// Reading help files of any shape into the section and anchor tables.
#include "help/help_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_fixture.h"

namespace korvel {
namespace {

// What a load leaves in the document, flattened to plain numbers so that whole tables compare in
// one expectation.
struct Loaded {
    bool available = false;
    // Offsets count bytes from the start of the text, and a section's end takes in its separator
    // line: two 3-byte lines and a 4-byte separator give {0, 2, 10}.
    std::vector<std::vector<unsigned>> sections;           // start, line count, end
    // The position is that of the text after the marker line, counted from the start of the whole
    // text; the line counts from 1 within its section, markers left out.
    std::vector<std::vector<unsigned>> anchors;            // section, number, position, line
};

// An empty string gives a machine with no help file at all, not one with an empty file.
Loaded load(const std::string& help) {
    auto machine = machineWithHelp(help);
    auto program = std::make_unique<Program>(machine->platform());
    loadHelpText(*program);
    // Must follow the load, since the anchors are looked up in the text and sections it stored.
    indexHelpAnchors(*program);
    const HelpDocument& document = program->help.document;
    Loaded loaded;
    loaded.available = document.helpAvailable;
    for (unsigned section = 0; section < document.sectionCount; ++section) {
        const HelpSection& s = document.sections[section];
        loaded.sections.push_back({s.start, s.lineCount, s.end});
    }
    // Goes through every section that can have anchors, not just those found, so an anchor filed
    // under a section that does not exist would show up too.
    for (unsigned section = 0; section < ANCHORED_SECTIONS; ++section) {
        for (unsigned number = 1; number <= MAX_HELP_ANCHORS; ++number) {
            const HelpAnchor& anchor = document.anchors[section][number - 1];
            if (anchor.line != 0) loaded.anchors.push_back({section, number, anchor.position, anchor.line});
        }
    }
    return loaded;
}

TEST(HelpLoader, BuildsSectionsAndAnchorsFromAnyText) {
    struct Case {
        std::string name;
        std::string help;
        std::vector<std::vector<unsigned>> sections;
        std::vector<std::vector<unsigned>> anchors;
    };
    std::string seventeenSections;
    for (int section = 0; section < 17; ++section) seventeenSections += "A\r\n==\r\n";
    std::vector<std::vector<unsigned>> fifteenSections;
    // Each section takes 7 bytes, 3 for its line and 4 for the separator, so section 2 runs from
    // 14 to 21.
    for (unsigned section = 0; section < 15; ++section) fifteenSections.push_back({7 * section, 1, 7 * section + 7});
    const std::vector<Case> cases = {
        {"two sections", "A\r\nB\r\n==\r\nC\r\n", {{0, 2, 10}, {10, 1, 13}}, {}},
        {"marker lines are not counted", "@@1\r\nA\r\n@@12\r\nB\r\n", {{0, 2, 17}}, {{0, 1, 5, 1}, {0, 12, 14, 2}}},
        {"an anchor in a later section", "A\r\n==\r\nB\r\n@@3\r\nC\r\n", {{0, 1, 7}, {7, 2, 18}}, {{1, 3, 15, 2}}},
        // Numbers outside 1 to 20, or not followed by CR, define no anchor; the line stays hidden.
        {"bad anchor numbers", "@@0\r\n@@21\r\n@@3x\r\n@@123\r\n@@\r\n@@5\r\nA\r\n", {{0, 1, 36}}, {{0, 5, 33, 1}}},
        {"a marker at the text's end", "A\r\n@@2", {{0, 1, 6}}, {}},
        {"FFh ends the text", "A\r\n\xFF" "B\r\n==\r\nC\r\n", {{0, 1, 3}}, {}},
        // A separator at the very end starts a section at the text's end, with no lines.
        {"a section past the end", "A\r\n==", {{0, 1, 5}, {5, 0, 5}}, {}},
        {"single signs are text", "=A@\r\n", {{0, 1, 5}}, {}},
        // Beyond the fifteenth section the text is not read.
        {"seventeen sections", seventeenSections, fifteenSections, {}},
        {"a text of 40000 bytes and more", std::string(39998, 'X') + "\r\nY\r\n", {{0, 1, 40000}}, {}},
    };
    for (const Case& c : cases) {
        // Each case loads on a new machine and program, so no table entries carry over from the
        // case before.
        const Loaded loaded = load(c.help);
        EXPECT_TRUE(loaded.available) << c.name;
        EXPECT_EQ(loaded.sections, c.sections) << c.name;
        EXPECT_EQ(loaded.anchors, c.anchors) << c.name;
    }
}

TEST(HelpLoader, NoHelpFileLeavesHelpUnavailable) {
    const Loaded loaded = load("");
    EXPECT_FALSE(loaded.available);
    EXPECT_TRUE(loaded.sections.empty());
    EXPECT_TRUE(loaded.anchors.empty());
}

}  // namespace
}  // namespace korvel
