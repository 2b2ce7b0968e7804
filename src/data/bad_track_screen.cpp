/*
 * Lets the user replace, empty or extend the bad-track list by typing head and cylinder pairs.
 * runBadTrackScreen handles the menu and hands over to runEntryLoop, which reads a line, has
 * checkEntry test it against the drive's parameters and appends the accepted texts to the list.
 * The list text and badTrackCount are shared through the data records and must stay in step,
 * because the count decides which slot the next entry takes.
 */
#include "data/bad_track_screen.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/bad_track_list.h"
#include "data/track_list_display.h"
#include "drive/drive_hot_keys.h"
#include "ui/decimal.h"
#include "ui/keyboard_entry.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t ENTRY_ROW = 7;
constexpr std::uint8_t ENTRY_COLUMN = 48;
// The longest entry kept in full, such as 15,00614, has eight characters: two for the head, the
// comma and five for the cylinder.
constexpr std::uint8_t ENTRY_CHARACTERS = 10;

// The values are also row offsets from the menu's first row, so their order must be that of the
// items on the screen.
enum MenuItem : std::uint8_t { ENTER_DATA = 0, CLEAR_VALUES = 1, ADD_DATA = 2 };

// A checked entry: the kept head and cylinder texts, space-padded.
struct EntryTexts {
    std::array<std::uint8_t, BadTrackEntry::HEAD_WIDTH> head;
    std::array<std::uint8_t, BadTrackEntry::CYLINDER_WIDTH> cylinder;
};

// The first `width` typed characters left-aligned in a space-padded field, converted with the
// field's CR ending the conversion when more were typed. Empty when the value is not below limit.
template <std::size_t Width>
std::optional<std::array<std::uint8_t, Width>> keptField(Program& p, std::span<const std::uint8_t> typed,
                                                         std::uint16_t limit) {
    // Digits beyond the width are dropped before the value is judged. With a width of 2, a typed
    // 123 becomes 12, which passes on a drive with 16 heads and is stored as 12.
    std::array<std::uint8_t, Width> field;
    field.fill(' ');
    std::copy_n(typed.begin(), std::min(typed.size(), Width), field.begin());

    DecimalWorkBuffer& work = p.ui.workBuffer;
    std::copy(field.begin(), field.end(), work.text.begin());
    work.text[Width] = '\r';
    // The length is that of the typed text, not of the field. A typed 5 gives length 1, so the
    // padding space is not converted; a typed 123 gives length 3, and the CR behind the two kept
    // digits ends the conversion. The minimum keeps the length within the work buffer.
    work.length = static_cast<std::uint8_t>(std::min<std::size_t>(typed.size(), WORK_BUFFER_BYTES));
    const DecimalParse parsed = parseDecimal(work);
    // The limit is a count and numbering starts at 0: with 615 cylinders, 614 passes and 615 is
    // refused.
    if (!parsed.valid || parsed.value >= limit) return std::nullopt;
    return field;
}

// "HD,CYL": digits, a comma, at least one digit; head below the head count and cylinder below
// the cylinder count, each judged by its kept digits (two and five).
std::optional<EntryTexts> checkEntry(Program& p, std::span<const std::uint8_t> typed) {
    // The split is at the first comma. In 1,2,3 the second comma falls into the cylinder part and
    // fails the digit test there.
    const auto comma = std::find(typed.begin(), typed.end(), ',');
    if (comma == typed.end()) return std::nullopt;
    const std::span<const std::uint8_t> head(typed.begin(), comma);
    const std::span<const std::uint8_t> cylinder(comma + 1, typed.end());
    if (!std::all_of(head.begin(), head.end(), isDecimalDigit)) return std::nullopt;
    if (cylinder.empty() || !std::all_of(cylinder.begin(), cylinder.end(), isDecimalDigit)) return std::nullopt;
    // The digit test above holds for an empty range, so a line such as ,5 gets this far and is
    // refused here.
    if (head.empty()) return std::nullopt;

    const DriveParameters& parameters = p.drive.parameters;
    // Both conversions use the one shared work buffer, so keptField returns the head's text by
    // value before the cylinder overwrites the buffer.
    const auto headField = keptField<BadTrackEntry::HEAD_WIDTH>(p, head, parameters.heads());
    if (!headField) return std::nullopt;
    const auto cylinderField =
        keptField<BadTrackEntry::CYLINDER_WIDTH>(p, cylinder, parameters.cylinders());
    if (!cylinderField) return std::nullopt;
    return EntryTexts{*headField, *cylinderField};
}

void placeAtEntry(Program& p, std::uint16_t entry) {
    const TrackListCell cell = trackListCell(entry);
    p.ui.screen.cursorRow = cell.row;
    p.ui.screen.cursorColumn = cell.column;
    setCursor(p);
}

void drawScreen(Program& p) {
    const auto identification = p.data.badTrackImage.identification();
    // Each field is shown up to its CR, never past its width.
    const auto field = [&](std::size_t offset, std::size_t width) {
        return asText(std::span<const std::uint8_t>(identification).subspan(offset, width));
    };
    const std::uint8_t label = p.ui.colours.label;

    clearScreen(p);
    printMenuTitle(p, BAD_TRACK_MENU);
    printAt(p, 0, 52, "DATE OF CREATION$", label);
    printAt(p, 1, 55, field(DriveIdentification::DATE, DriveIdentification::DATE_WIDTH));
    printAt(p, 3, 5, "  FILENAME  $", label);
    printAt(p, 3, 55, "MODEL NO.$", label);
    printAt(p, 4, 5,
               std::string_view(p.data.badTrackFileName.data(), BAD_TRACK_FILE_NAME_SHOWN));
    printAt(p, 4, 52, field(DriveIdentification::MODEL, DriveIdentification::MODEL_WIDTH));
    printAt(p, 5, 55, "SERIAL NO.$", label);
    printAt(p, 6, 52, field(DriveIdentification::SERIAL, DriveIdentification::SERIAL_WIDTH));
    printAt(p, ENTRY_ROW, 12, "ENTER HEAD/CYLINDER DATA (HD,CYL) :$");
    printAt(p, 9, 25, "CURRENT DATA$");
    showTrackListHeadings(p);
    showTrackList(p, p.data.badTrackList(), 0);
    setMenu(p, BAD_TRACK_MENU);
    drawMenu(p);
    printMenuPrompt(p, BAD_TRACK_MENU);
}

enum class EntryEnd : std::uint8_t { BACK_TO_MENU, LEAVE_SCREEN };

// Escape leaves the whole screen, while an empty line only goes back to the menu. A refused entry
// gets no message: the loop comes round and blanks the entry line.
EntryEnd runEntryLoop(Program& p) {
    LineBuffer& line = p.ui.lineBuffer;
    for (;;) {
        p.ui.screen.cursorRow = ENTRY_ROW;
        p.ui.screen.cursorColumn = ENTRY_COLUMN;
        setCursor(p);
        clearToLineEnd(p);
        line.setMaximum(ENTRY_CHARACTERS);
        enterLine(p, line);
        if (p.ui.lineEscaped) return EntryEnd::LEAVE_SCREEN;
        if (p.ui.lineEmpty) return EntryEnd::BACK_TO_MENU;
        // At 70 entries typed entries are discarded without a message.
        if (p.data.badTrackCount >= MAX_BAD_TRACKS) continue;
        const auto entry = checkEntry(p, line.text());
        if (!entry) continue;
        // The slot is taken before appendBadTrack raises the count. With three entries stored, the
        // new one goes into slot 3, and slot + 1 is then the new count of 4.
        const std::uint16_t slot = p.data.badTrackCount;
        placeAtEntry(p, slot);
        appendBadTrack(p.data, entry->head, entry->cylinder);
        showTrackList(p, p.data.badTrackList(), static_cast<std::uint16_t>(slot + 1));
    }
}

}  // namespace

// badTrackCount is left alone, so a caller must zero it as well. If it stayed at 12, the next
// entry would go into slot 12, behind the end mark that now stands at the start of the list.
void clearBadTrackArea(ScreenContext& s, DataRecords& data) {
    s.video.scrollUp(0, s.ui.colours.blank, {TRACK_LIST_FIRST_ROW, 0}, {TRACK_LIST_LAST_ROW, LAST_COLUMN});
    clearBadTrackList(data);
}

void runBadTrackScreen(Program& p) {
    // Counting comes before drawing because it may also change the list, turning a blank entry
    // into the end mark.
    countBadTracks(p.data);
    MenuDefinition& menu = p.ui.menu;
    menu.currentItem = ENTER_DATA;
    drawScreen(p);
    for (;;) {
        p.ui.screen.cursorRow = static_cast<std::uint8_t>(BAD_TRACK_MENU.firstRow + menu.currentItem);
        p.ui.screen.cursorColumn = BAD_TRACK_MENU.itemColumn;
        setCursor(p);
        runSelector(p, COMMON_SELECTOR_KEYS);
        const SelectorResult& result = p.ui.selectorResult;
        if (result.rescan) continue;
        if (result.key == RESULT_ESCAPE) return;
        switch (menu.currentItem) {
            case ENTER_DATA:
                // The old list goes as soon as this item is chosen, before anything is typed;
                // leaving the entry line empty does not bring it back.
                clearBadTrackArea(p, p.data);
                p.data.badTrackCount = 0;
                break;
            case CLEAR_VALUES:
                clearBadTrackArea(p, p.data);
                p.data.badTrackCount = 0;
                // This continues the outer loop and so returns to the menu, whereas a break from
                // the switch goes on to the entry loop.
                continue;
            default:
                // ADD DATA with a full list does nothing.
                if (countBadTracks(p.data) >= MAX_BAD_TRACKS) continue;
                break;
        }
        if (runEntryLoop(p) == EntryEnd::LEAVE_SCREEN) return;
    }
}

}  // namespace korvel
