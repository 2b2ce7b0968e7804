#include "data/file_name_screen.h"

#include "data/file_services.h"
#include "ui/keyboard_entry.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t NAME_CHARACTERS = 8;

}  // namespace

void runFileNameScreen(Program& p) {
    clearScreen(p);
    printAt(p, 5, 15, "ENTER/DISPLAY FILE NAMES$");
    printAt(p, 10, 12, "CURRENT FILENAME :$");
    // The three base names are always equal: the bad-track one stands for all.
    printString(p, p.data.baseNames[static_cast<std::size_t>(FileKind::BAD_TRACKS)].view(),
                p.ui.colours.normalText);
    printAt(p, 24, 20, "ESC or RET to exit$");
    printAt(p, 12, 12, "ENTER FILENAME :$");
    LineBuffer& line = p.ui.lineBuffer;
    line.setMaximum(NAME_CHARACTERS);
    enterLine(p, line);
    if (p.ui.lineEscaped || p.ui.lineEmpty) return;
    // Whatever is typed (a drive letter and colon, a dot) becomes part of every later path.
    const auto typed = line.text();
    setBaseNames(p.data, asText(typed));
}

}  // namespace korvel
