/*
 * Shows paged help in a window for the item highlighted in the running menu. A key comes in
 * through helpKeyHook; showHelp then looks up the topic, saves the screen, handles keys until
 * Escape and puts the screen back. The paging functions move pageTop in the shared HelpView and
 * call showHelpPage, which draws from there and records nextLine, the start of the following page.
 * The section and anchor tables must be built beforehand: without sections no window opens, and
 * without an anchor the section opens at its top.
 */
#include "help/help_viewer.h"

#include <algorithm>
#include <string_view>

#include "help/help_context.h"
#include "help/help_text.h"
#include "ui/direct_video.h"
#include "ui/key_codes.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr BoxGeometry HELP_FRAME{2, 38, 40, 22};
constexpr std::uint8_t TITLE_ROW = 3;
constexpr std::uint8_t TITLE_COLUMN = 50;
constexpr std::uint8_t FIRST_TEXT_ROW = 4;
constexpr std::uint8_t TEXT_COLUMN = 40;
// The interior ends here: longer lines are cut at the window's edge.
constexpr std::uint8_t LAST_TEXT_COLUMN = HELP_FRAME.left + HELP_FRAME.innerWidth;
// Text rows run from 4 to 21 (FIRST_TEXT_ROW and 18 lines), so this row stays free for the marker.
// Raising HELP_LINES_PER_PAGE would make them collide.
constexpr std::uint8_t MORE_ROW = 22;
constexpr std::uint8_t MORE_COLUMN = 63;
constexpr std::uint8_t KEY_LINE_ROW = 24;

constexpr std::string_view HELP_TITLE = "ON-LINE HELP$";
constexpr std::string_view MORE_MARKER = "more...$";
constexpr std::string_view KEY_LINE =
    "           ESC - exit, t - top, b - bottom, \x18\x19 to page through text             $";
// The size includes the closing $: 81 means the text covers all 80 columns and nothing of the old
// row shows beside it.
static_assert(KEY_LINE.size() == SCREEN_COLUMNS + 1);

// Leaves the shared cursor fields changed, which is why helpKeyHook keeps a copy of them around
// showHelp.
void writeTextAt(HelpContext& h, std::uint8_t row, std::uint8_t column, std::string_view text) {
    h.ui.screen.cursorRow = row;
    h.ui.screen.cursorColumn = column;
    writeStringDirect(h, text);
}

// Page 0 in one copy while the picture is off.
void saveScreen(HelpContext& h) {
    const std::uint16_t segment = h.ui.screen.videoSegment;
    waitForRetrace(h);
    videoOff(h);
    // One word is one cell, character and attribute together, so 4000 bytes take 2000 steps.
    for (std::uint16_t offset = 0; offset < SCREEN_SAVE_BYTES; offset += 2) {
        writeLittleEndian16(std::span(h.help.screenSave).subspan(offset), h.video.loadWord(segment, offset));
    }
    videoOn(h);
}

void restoreScreen(HelpContext& h) {
    const std::uint16_t segment = h.ui.screen.videoSegment;
    waitForRetrace(h);
    videoOff(h);
    for (std::uint16_t offset = 0; offset < SCREEN_SAVE_BYTES; offset += 2) {
        h.video.storeWord(segment, offset, readLittleEndian16(std::span(h.help.screenSave).subspan(offset)));
    }
    videoOn(h);
}

// DOS character input; an extended key's code replaces its 00h.
std::uint8_t readHelpKey(HelpContext& h) {
    const std::uint8_t character = h.keyboard.readCharacter();
    return character == keys::EXTENDED ? h.keyboard.readCharacter() : character;
}

bool fitsOnOnePage(const HelpView& view) { return view.section.lineCount <= HELP_LINES_PER_PAGE; }

void pageForward(HelpContext& h) {
    HelpView& view = h.help.view;
    if (view.nextLine.number > view.section.lineCount) {
        return;  // the page shows the section's end
    }
    view.pageTop = view.nextLine;
    showHelpPage(h);
}

// Pages follow each other without overlap; the first page starts at the section's start.
void showPageEndingBefore(HelpContext& h, std::uint16_t lineNumber) {
    HelpView& view = h.help.view;
    const auto top = static_cast<std::uint16_t>(
        lineNumber > HELP_LINES_PER_PAGE ? lineNumber - HELP_LINES_PER_PAGE : 1);
    view.pageTop = findHelpLine(h.help.document, view.section, top);
    showHelpPage(h);
}

void pageBack(HelpContext& h) {
    if (!fitsOnOnePage(h.help.view)) {
        showPageEndingBefore(h, h.help.view.pageTop.number);
    }
}

void showTop(HelpContext& h) {
    HelpView& view = h.help.view;
    view.pageTop = {view.section.start, 1};
    showHelpPage(h);
}

// The last page shows the section's last 18 lines.
void showBottom(HelpContext& h) {
    const HelpView& view = h.help.view;
    if (!fitsOnOnePage(view)) {
        showPageEndingBefore(h, static_cast<std::uint16_t>(view.section.lineCount + 1));
    }
}

// The section of the menu now running and the line where its highlighted item's help begins.
// An item without an anchor shows its section from the top.
bool lookUpTopic(HelpContext& h) {
    const HelpDocument& document = h.help.document;
    const MenuDefinition& menu = h.ui.menu;
    const std::size_t section = menu.helpSection;
    // The first test keeps the index inside the anchor table, which has fewer rows than the
    // section table.
    if (section >= ANCHORED_SECTIONS || section >= document.sectionCount ||
        document.sections[section].lineCount == 0) {
        return false;
    }
    HelpView& view = h.help.view;
    view.section = document.sections[section];
    view.pageTop = {view.section.start, 1};
    const std::size_t anchor = menu.currentItem;
    if (anchor < MAX_HELP_ANCHORS && document.anchors[section][anchor].line != 0) {
        view.pageTop = {document.anchors[section][anchor].position,
                        document.anchors[section][anchor].line};
    }
    return true;
}

}  // namespace

bool helpKeyHook(HelpContext& h, std::uint8_t key) {
    if (key != 'H' && key != 'h') {
        return false;
    }
    if (h.help.document.helpAvailable) {
        const std::uint8_t row = h.ui.screen.cursorRow;
        const std::uint8_t column = h.ui.screen.cursorColumn;
        showHelp(h);
        h.ui.screen.cursorRow = row;
        h.ui.screen.cursorColumn = column;
        setCursor(h);
    }
    return true;
}

void showHelp(HelpContext& h) {
    if (!lookUpTopic(h)) {
        return;
    }
    // Must come before any drawing, or Escape would bring back parts of the help window. It
    // follows the lookup, so a missing topic leaves the screen untouched.
    saveScreen(h);
    ScreenState& screen = h.ui.screen;
    // These settings are shared with other drawing code. On return only directTextAttribute is set
    // again, to normalText; the box and fill settings keep the help values.
    screen.boxGeometry = HELP_FRAME;
    screen.boxAttribute = h.ui.colours.helpBorder;
    screen.directTextAttribute = h.ui.colours.helpText;
    screen.fillAttribute = h.ui.colours.helpWindow;
    writeTextAt(h, KEY_LINE_ROW, 0, KEY_LINE);
    drawBox(h);
    showHelpPage(h);
    // The code alone decides: "H" pages back like Up, "P" forward like Down.
    for (std::uint8_t key = readHelpKey(h); key != keys::ESCAPE; key = readHelpKey(h)) {
        switch (key) {
            case keys::UP:
                pageBack(h);
                break;
            case keys::DOWN:
                pageForward(h);
                break;
            case 't':
            case 'T':
                showTop(h);
                break;
            case 'b':
            case 'B':
                showBottom(h);
                break;
            default:
                break;
        }
    }
    restoreScreen(h);
    screen.directTextAttribute = h.ui.colours.normalText;
}

void showHelpPage(HelpContext& h) {
    const HelpDocument& document = h.help.document;
    HelpView& view = h.help.view;
    const std::uint16_t end = view.section.end;
    const std::uint8_t attribute = h.ui.colours.helpText;
    // Clears the previous page first, since shorter lines would not cover the old text and an old
    // "more..." would remain.
    fillWindow(h);
    writeTextAt(h, TITLE_ROW, TITLE_COLUMN, HELP_TITLE);
    std::size_t position = view.pageTop.position;
    std::uint16_t line = view.pageTop.number;
    std::size_t rowsWritten = 0;
    std::uint8_t column = TEXT_COLUMN;
    // The line limit also stops the page before the separator, which lies inside the section's
    // range but is not in lineCount.
    while (position < end && line <= view.section.lineCount &&
           rowsWritten < HELP_LINES_PER_PAGE) {
        const std::uint8_t character = document.text[position];
        if (character == CARRIAGE_RETURN) {
            ++line;
            ++rowsWritten;
            column = TEXT_COLUMN;
            position += LINE_END_BYTES;
        } else if (isHelpPairAt(document, position, end, HELP_MARKER_BYTE)) {
            position = helpLineEnd(document, position, end);  // a marker line uses no row
        } else {
            // Characters beyond the edge are skipped but still stepped over, so the scan reaches
            // the line's CR.
            if (column <= LAST_TEXT_COLUMN) {
                const auto row = static_cast<std::uint8_t>(FIRST_TEXT_ROW + rowsWritten);
                writeCellSynced(h, videoCellOffset(row, column), character, attribute);
                ++column;
            }
            ++position;
        }
    }
    // Stepping over a CR that is the section's last byte would land one past the end, hence the
    // limit.
    view.nextLine = {static_cast<std::uint16_t>(std::min<std::size_t>(position, end)), line};
    if (line <= view.section.lineCount) {
        writeTextAt(h, MORE_ROW, MORE_COLUMN, MORE_MARKER);
    }
}

}  // namespace korvel
