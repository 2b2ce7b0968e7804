// The help window on the screens: which text it opens at, its pages, and the screen it leaves.
#include "help/help_viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "help/help_fixture.h"

namespace korvel {
namespace {

// Without a command tail the title screen takes the first key.
constexpr std::string_view TITLE_KEY = "SPACE ";

// What the window shows: its 18 text rows (trailing blanks cut) and the "more..." marker.
struct HelpPage {
    std::vector<std::string> rows;
    bool more = false;
    friend bool operator==(const HelpPage&, const HelpPage&) = default;
    friend void PrintTo(const HelpPage& page, std::ostream* out) {
        for (const std::string& row : page.rows) *out << "\n  |" << row;
        *out << (page.more ? "\n  more..." : "\n  (no more)");
    }
};

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

HelpPage shownPage(TestMachine& machine) {
    HelpPage page;
    for (unsigned row = 4; row <= 21; ++row) page.rows.push_back(trimmed(machine.text(row, 40, 39)));
    page.more = machine.text(22, 63, 7) == "more...";
    return page;
}

HelpPage expectedPage(unsigned first, unsigned last, bool more) {
    HelpPage page;
    for (unsigned line = first; line <= last; ++line) {
        page.rows.push_back((line < 10 ? "LINE 0" : "LINE ") + std::to_string(line));
    }
    page.rows.resize(18);
    page.more = more;
    return page;
}

// Runs the program with the keys, then shows what the window held when they were used up.
HelpPage pageAfter(const std::string& help, const std::string& keys) {
    auto machine = machineWithHelp(help);
    HelpPage page;
    machine->keys().setSnapshotHandler([&] { page = shownPage(*machine); });
    machine->type(std::string(TITLE_KEY) + keys + " SNAP");
    runProgram(*machine);
    return page;
}

TEST(HelpViewer, PagesThroughASectionOfFortyLines) {
    // Section 0 opens at its top for F1; markers before lines 4, 19 and 31 use no row and do not
    // disturb the line numbers when paging back across them.
    const std::string help =
        helpFile({numberedLines(40, {{1, 1}, {2, 4}, {3, 19}, {4, 31}}), {"OTHER SECTION"}});
    struct Case {
        std::string keys;
        HelpPage page;
    };
    const Case cases[] = {
        {"\"H\"", expectedPage(1, 18, true)},
        {"\"h\"", expectedPage(1, 18, true)},
        {"\"H\" DOWN", expectedPage(19, 36, true)},
        {"\"H\" DOWN DOWN", expectedPage(37, 40, false)},
        {"\"H\" DOWN DOWN DOWN", expectedPage(37, 40, false)},
        {"\"H\" \"P\"", expectedPage(19, 36, true)},  // the code of Down
        {"\"H\" DOWN DOWN UP", expectedPage(19, 36, true)},
        {"\"H\" DOWN DOWN \"H\"", expectedPage(19, 36, true)},  // the code of Up
        {"\"H\" DOWN UP", expectedPage(1, 18, true)},
        {"\"H\" UP", expectedPage(1, 18, true)},
        {"\"H\" \"b\"", expectedPage(23, 40, false)},
        {"\"H\" \"B\" UP", expectedPage(5, 22, true)},
        {"\"H\" \"b\" \"t\"", expectedPage(1, 18, true)},
        {"\"H\" DOWN \"T\"", expectedPage(1, 18, true)},
        {"\"H\" \"x\" F1 LEFT", expectedPage(1, 18, true)},  // other keys do nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageAfter(help, c.keys), c.page) << "keys: " << c.keys;
    }
}

TEST(HelpViewer, ASectionOfTenLinesOpenedAtItsAnchor) {
    // F3 of the main menu has its help on line 5.
    const std::string help = helpFile({numberedLines(10, {{1, 1}, {3, 5}})});
    struct Case {
        std::string keys;
        HelpPage page;
    };
    const Case cases[] = {
        {"DOWN DOWN \"H\"", expectedPage(5, 10, false)},
        {"DOWN DOWN \"H\" UP", expectedPage(5, 10, false)},
        {"DOWN DOWN \"H\" DOWN", expectedPage(5, 10, false)},
        {"DOWN DOWN \"H\" \"b\"", expectedPage(5, 10, false)},
        {"DOWN DOWN \"H\" \"t\"", expectedPage(1, 10, false)},
        {"\"H\" \"t\"", expectedPage(1, 10, false)},
        // F2 has no anchor: its help starts at the section's top.
        {"DOWN \"H\"", expectedPage(1, 10, false)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageAfter(help, c.keys), c.page) << "keys: " << c.keys;
    }
}

TEST(HelpViewer, OpensTheSectionOfTheScreenAtTheHighlightedItem) {
    // Section k holds "SECTION k ITEM n" after the marker of anchor n.
    std::vector<std::vector<std::string>> sections;
    for (unsigned section = 0; section <= 6; ++section) {
        std::vector<std::string> lines{"SECTION " + std::to_string(section)};
        for (unsigned item = 1; item <= 14; ++item) {
            lines.push_back("@@" + std::to_string(item));
            lines.push_back("SECTION " + std::to_string(section) + " ITEM " + std::to_string(item));
        }
        sections.push_back(lines);
    }
    const std::string help = helpFile(sections);
    struct Case {
        std::string keys;
        std::string firstRow;
    };
    const Case cases[] = {
        {"DOWN DOWN \"H\"", "SECTION 0 ITEM 3"},
        {"UP \"h\"", "SECTION 0 ITEM 8"},
        {"F2 DOWN \"H\"", "SECTION 2 ITEM 2"},        // bad-track entry, F2 highlighted
        {"F3 DOWN DOWN \"H\"", "SECTION 3 ITEM 3"},  // load menu
        {"F4 \"H\"", "SECTION 4 ITEM 1"},             // save menu
        {"F5 UP \"H\"", "SECTION 5 ITEM 5"},         // perform test, F5 highlighted
        {"F6 \"H\"", "SECTION 6 ITEM 1"},             // results display
        {"F1 S-F2 \"H\"", "SECTION 1 ITEM 12"},       // parameter screen, on the entry line
        {"F1 F9 \"5\" RET \"H\"", "SECTION 1 ITEM 9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pageAfter(help, c.keys).rows.front(), c.firstRow) << "keys: " << c.keys;
    }
}

// Every cell of page 0 and the cursor, to compare the screen before and after.
struct ScreenCopy {
    std::array<std::uint8_t, 4000> cells{};
    CursorPosition cursor;
    friend bool operator==(const ScreenCopy& a, const ScreenCopy& b) {
        return a.cells == b.cells && a.cursor.row == b.cursor.row && a.cursor.column == b.cursor.column;
    }
};

ScreenCopy copyOf(TestMachine& machine) {
    ScreenCopy copy;
    const auto page = machine.video().page0();
    std::copy(page.begin(), page.end(), copy.cells.begin());
    copy.cursor = machine.cursor();
    return copy;
}

TEST(HelpViewer, EscapeRestoresTheScreenTheCursorAndTheAttribute) {
    struct Case {
        std::string help;
        std::string keysBefore;  // to the screen where H is pressed
        bool windowShown;
    };
    const Case cases[] = {
        {helpFile({numberedLines(40, {{1, 1}}), numberedLines(40, {{5, 1}})}), "DOWN", true},
        // the parameter screen's entry line
        {helpFile({numberedLines(40, {{1, 1}}), numberedLines(40, {{5, 1}})}), "F1 F5", true},
        {"", "DOWN", false},                                      // no help file
        {helpFile({{}, {"ONLY SECTION 1"}}), "DOWN", false},       // an empty section
    };
    for (const Case& c : cases) {
        auto machine = machineWithHelp(c.help);
        std::vector<ScreenCopy> copies;
        Program* running = nullptr;
        std::uint8_t attributeAfter = 0;
        machine->keys().setSnapshotHandler([&] {
            copies.push_back(copyOf(*machine));
            attributeAfter = running->ui.screen.directTextAttribute;
        });
        // Without a window the keys of the window would act on the screen below.
        const std::string windowKeys = c.windowShown ? " DOWN \"b\" ESC" : "";
        machine->type(std::string(TITLE_KEY) + c.keysBefore + " SNAP \"H\" SNAP" + windowKeys + " SNAP");
        const auto program = runProgram(*machine, &running);
        ASSERT_EQ(copies.size(), 3u) << "keys: " << c.keysBefore;
        EXPECT_EQ(copies[0] == copies[1], !c.windowShown) << "keys: " << c.keysBefore;
        EXPECT_EQ(copies[0].cells, copies[2].cells) << "keys: " << c.keysBefore;
        EXPECT_EQ(copies[0].cursor.row, copies[2].cursor.row) << "keys: " << c.keysBefore;
        EXPECT_EQ(copies[0].cursor.column, copies[2].cursor.column) << "keys: " << c.keysBefore;
        EXPECT_EQ(attributeAfter, program->ui.colours.normalText) << "keys: " << c.keysBefore;
    }
}

TEST(HelpViewer, DrawsTheFrameTitleAndKeyLineInTheHelpColours) {
    const std::string longLine(45, 'X');
    auto machine = machineWithHelp(helpFile({{"@@1", longLine, "SHORT"}}));
    Program* running = nullptr;
    std::optional<ColourScheme> colours;
    std::vector<std::string> texts;
    std::vector<std::uint8_t> attributes;
    machine->keys().setSnapshotHandler([&] {
        colours = running->ui.colours;
        texts = {machine->text(2, 38, 42), machine->text(3, 50, 12), machine->text(4, 40, 40),
                 machine->text(5, 40, 5), machine->text(24, 0, 80)};
        attributes = {machine->attribute(2, 38), machine->attribute(10, 39), machine->attribute(4, 78),
                      machine->attribute(3, 50), machine->attribute(24, 0)};
    });
    machine->type(std::string(TITLE_KEY) + "\"H\" SNAP");
    runProgram(*machine, &running);
    ASSERT_TRUE(colours);
    const std::string top = "\xDA" + std::string(40, '\xC4') + "\xBF";
    EXPECT_EQ(texts, (std::vector<std::string>{
                         top, "ON-LINE HELP",
                         std::string(39, 'X') + "\xB3",  // a long line is cut at the window's edge
                         "SHORT",
                         "           ESC - exit, t - top, b - bottom, \x18\x19 to page through text             "}));
    EXPECT_EQ(attributes, (std::vector<std::uint8_t>{colours->helpBorder, colours->helpWindow, colours->helpText,
                                                     colours->helpText, colours->helpText}));
}

}  // namespace
}  // namespace korvel
