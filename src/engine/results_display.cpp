#include "engine/results_display.h"

#include "data/track_list_display.h"
#include "engine/error_track_list.h"
#include "engine/screen_place.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"

namespace korvel {

namespace {

// Below the last row, so that no cursor shows.
constexpr std::uint8_t PARKED_ROW = 25;
constexpr std::uint8_t PARKED_COLUMN = 28;

}  // namespace

void showResults(Program& p) {
    const std::uint16_t count = countErrorTracks(p.engine.errorTrackList);
    const std::uint8_t text = p.ui.colours.normalText;
    clearScreen(p);
    printAt(p, 4, 28, "DISPLAY RESULTS$", text);
    printAt(p, 7, 21, "THERE WERE $", text);
    placeCursor(p, 7, 32);
    printNumber(p, count);
    printString(p, " ERRORS DETECTED$", text);
    printAt(p, 9, 25, "CURRENT ERROR TRACKS$", text);
    printAt(p, 24, 25, "ESC-exit.  H-help.$", text);
    showTrackListHeadings(p);
    showTrackList(p, p.engine.errorTrackList, 0);

    // A selector without items: only ESC and the help key act.
    setMenu(p, RESULTS_MENU);
    placeCursor(p, PARKED_ROW, PARKED_COLUMN);
    do {
        runSelector(p, RESULTS_KEYS);
    } while (p.ui.selectorResult.rescan || p.ui.selectorResult.key != RESULT_ESCAPE);
}

}  // namespace korvel
