// The shared records of the help viewer: the help text read at start-up, its section and anchor
// tables, the state of one showing and the saved screen under the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel {

inline constexpr std::size_t HELP_TEXT_MAX = 40000;    // only this much of hlpa.txt is read
inline constexpr std::size_t MAX_HELP_SECTIONS = 15;   // sections the table describes
inline constexpr std::size_t MAX_HELP_ANCHORS = 20;    // anchor numbers 1 to 20
inline constexpr std::size_t ANCHORED_SECTIONS = 8;    // sections 0 to 7 get anchors
inline constexpr std::size_t HELP_LINES_PER_PAGE = 18;
inline constexpr std::size_t SCREEN_SAVE_BYTES = 4000;  // the 80 x 25 cells of page 0

struct HelpSection {
    std::uint16_t start = 0;      // first byte of the section's text
    std::uint16_t lineCount = 0;  // lines shown, marker and separator lines not counted
    std::uint16_t end = 0;        // start of the next section, or the end of the text
};

// Where the help for one menu item begins: the line after its marker. Zero when not defined.
struct HelpAnchor {
    std::uint16_t position = 0;
    std::uint16_t line = 0;  // the section's first line is line 1
};

struct HelpDocument {
    std::array<std::uint8_t, HELP_TEXT_MAX> text{};
    std::uint16_t length = 0;  // bytes read
    bool helpAvailable = false;
    std::uint8_t sectionCount = 0;  // sections found, at most MAX_HELP_SECTIONS
    std::array<HelpSection, MAX_HELP_SECTIONS> sections{};
    std::array<std::array<HelpAnchor, MAX_HELP_ANCHORS>, ANCHORED_SECTIONS> anchors{};
};

// A place in the text: a line's first byte and its number within the section.
struct HelpLine {
    std::uint16_t position = 0;
    std::uint16_t number = 0;
};

// One showing of help, from the H key to Escape.
struct HelpView {
    HelpSection section;
    HelpLine pageTop;   // first line on the page
    HelpLine nextLine;  // first line after the page
};

using ScreenSaveBuffer = std::array<std::uint8_t, SCREEN_SAVE_BYTES>;

struct HelpRecords {
    HelpDocument document;
    HelpView view;
    ScreenSaveBuffer screenSave{};
};

}  // namespace korvel
