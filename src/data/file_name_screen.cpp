#include "data/file_name_screen.h"

#include "data/file_services.h"
#include "ui/keyboard_entry.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t NAME_CHARACTERS = 8;

}  // namespace

void runFileNameScreen(ScreenContext& s, DataRecords& data) {
    clearScreen(s);
    printAt(s, 5, 15, "ENTER/DISPLAY FILE NAMES$");
    printAt(s, 10, 12, "CURRENT FILENAME :$");
    // The three base names are always equal: the bad-track one stands for all.
    printString(s, data.baseNames[static_cast<std::size_t>(FileKind::BAD_TRACKS)].view(),
                s.ui.colours.normalText);
    printAt(s, 24, 20, "ESC or RET to exit$");
    printAt(s, 12, 12, "ENTER FILENAME :$");
    LineBuffer& line = s.ui.lineBuffer;
    line.setMaximum(NAME_CHARACTERS);
    enterLine(s, line);
    if (s.ui.lineEscaped || s.ui.lineEmpty) return;
    // Whatever is typed (a drive letter and colon, a dot) becomes part of every later path.
    const auto typed = line.text();
    setBaseNames(data, asText(typed));
}

}  // namespace korvel
