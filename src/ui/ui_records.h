// The shared records that screen output, the menu selector and keyboard entry owns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/video.h"

namespace korvel {

// The text screen: 80 columns by 25 rows, all output on display page 0.
inline constexpr std::uint8_t SCREEN_COLUMNS = 80;
inline constexpr std::uint8_t SCREEN_ROWS = 25;
inline constexpr std::uint8_t LAST_COLUMN = SCREEN_COLUMNS - 1;
inline constexpr std::uint8_t LAST_ROW = SCREEN_ROWS - 1;
inline constexpr std::uint16_t PAGE_BYTES = SCREEN_ROWS * SCREEN_COLUMNS * 2;  // 4000
inline constexpr std::uint8_t DISPLAY_PAGE = 0;
// clearToLineEnd stops here; columns 76 to 79 keep what they hold.
inline constexpr std::uint8_t LINE_END_COLUMN = 75;
// The column of the menu items that setCursorToMenuColumn uses.
inline constexpr std::uint8_t MENU_COLUMN = 12;
// What setCursorIndented adds to cursorColumn (the perform-test screen's layout).
inline constexpr std::uint8_t INDENT_COLUMNS = 5;

// The program's own idea of the display adapter (the emulation has its own pc::AdapterKind).
enum class AdapterKind : std::uint8_t { MONOCHROME, COLOUR };

// A box's position and size for drawBox and fillWindow.
struct BoxGeometry {
    std::uint8_t top = 0;         // row of the top border
    std::uint8_t left = 0;        // column of the left border
    std::uint8_t innerWidth = 0;  // columns between the two sides
    std::uint8_t height = 0;      // rows, top and bottom border included
};

struct ScreenState {
    // Where setCursor places the cursor: a request, not a mirror of the real cursor.
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorColumn = 0;
    AdapterKind adapterKind = AdapterKind::MONOCHROME;
    std::uint16_t videoSegment = 0xB000;
    std::uint16_t modeSelectPort = 0x3B8;
    std::uint16_t statusPort = 0x3BA;
    std::uint8_t modeSelectValue = 0x29;  // as the BIOS keeps it at 0000:0465h
    std::uint8_t boxAttribute = 0x07;         // the next drawBox
    std::uint8_t directTextAttribute = 0x07;  // the next writeStringDirect
    std::uint8_t fillAttribute = 0x07;        // the next fillWindow
    BoxGeometry boxGeometry;
};

// The attribute bytes of all screens (background x 16 + foreground, bit 7 blinks). Start-up sets
// them per adapter; until then everything is light grey on black.
struct ColourScheme {
    std::uint8_t normalText = 0x07;
    std::uint8_t label = 0x07;
    std::uint8_t highlight = 0x70;
    std::uint8_t menuBox = 0x07;
    std::uint8_t blank = 0x07;
    std::uint8_t helpWindow = 0x07;
    std::uint8_t helpText = 0x07;
    std::uint8_t helpBorder = 0x07;
};

// Single-line box characters of code page 437.
struct BoxCharacters {
    std::uint8_t topLeft = 0xDA;
    std::uint8_t topRight = 0xBF;
    std::uint8_t bottomLeft = 0xC0;
    std::uint8_t bottomRight = 0xD9;
    std::uint8_t horizontal = 0xC4;
    std::uint8_t vertical = 0xB3;
};
inline constexpr BoxCharacters BOX_CHARACTERS{};

// A text that drawMenu writes on the rows of some items, beside them (the parameter screen's
// value labels).
struct SideLabels {
    std::string_view text;  // ends with "$"
    std::uint8_t column = 0;
    std::uint8_t firstItem = 0;
    std::uint8_t count = 0;  // items from firstItem on; 0: none
};

// The one menu record that every menu screen sets before drawMenu and runSelector.
struct MenuDefinition {
    std::string_view itemTable;  // item i at itemStride x i, each text ending with "$"
    std::uint16_t itemStride = 0;
    std::uint8_t lastItem = 0;   // item count - 1; 0 on the results display, which has no items
    std::uint8_t firstRow = 0;   // item i stands on row firstRow + i
    std::uint8_t itemColumn = 0;
    std::uint8_t currentItem = 0;  // the highlighted item, and the one chosen
    std::uint8_t selectLimit = 0;  // highest item an F-key may choose (parameter screen: RET acts)
    bool isMainMenu = false;
    std::uint8_t boxExtraWidth = 0;  // the box also encloses what stands beside the items
    SideLabels sideLabels;
    std::uint8_t helpSection = 0;  // the help file's section for this menu
};

// The keys runSelector hands back in SelectorResult::key.
inline constexpr std::uint8_t RESULT_RETURN = 0x0D;
inline constexpr std::uint8_t RESULT_ESCAPE = 0x1B;

// What runSelector leaves for its caller; the chosen or highlighted item is the menu's currentItem.
struct SelectorResult {
    std::uint8_t key = 0;  // RESULT_RETURN, RESULT_ESCAPE or the 0-based F-key index
    bool rescan = false;        // an F-key naming no item: call runSelector again, no redraw
    bool directChoice = false;  // main menu: F1 to F8 chose item `key` directly
    bool listCleared = false;   // perform-test menu: Alt-B emptied the bad-track list
    // Parameter screen: a drive log's prompt wrote over the screen; redraw it all. Set by
    // openDriveLog as well as read by the selector.
    bool screenDisturbed = false;
};

// The selector's working state within one call, and the item position the parameter screen
// puts the cursor back to.
struct SelectorState {
    std::uint8_t columnAtEntry = 0;
    bool valueEntry = false;  // an extended key typed on the entry line is being handled
    bool fKeyChosen = false;
    std::uint8_t fKeyIndex = 0;
    CursorPosition savedCursor;  // saveCursor / restoreCursor
    std::uint8_t savedRow = 0;   // the highlighted item's row and column on the parameter screen
    std::uint8_t savedColumn = 0;
};

// A typed line in the DOS buffered-input layout: byte 0 the maximum, byte 1 the count entered,
// then the characters, 00h where nothing was typed.
inline constexpr std::size_t LINE_MAXIMUM = 255;
inline constexpr std::size_t LINE_BUFFER_BYTES = 2 + LINE_MAXIMUM;

struct LineBuffer {
    std::array<std::uint8_t, LINE_BUFFER_BYTES> bytes{};

    std::uint8_t maximum() const { return bytes[0]; }
    void setMaximum(std::uint8_t characters) { bytes[0] = characters; }
    std::uint8_t count() const { return bytes[1]; }
    void setCount(std::uint8_t characters) { bytes[1] = characters; }
    std::uint8_t character(std::size_t position) const { return bytes[2 + position]; }
    void setCharacter(std::size_t position, std::uint8_t character) {
        bytes[2 + position] = character;
    }
    // The characters entered (count of them), as typed.
    std::span<const std::uint8_t> text() const {
        return std::span<const std::uint8_t>(bytes).subspan(2, count());
    }
};
static_assert(sizeof(LineBuffer::bytes) == LINE_BUFFER_BYTES);

// Decimal text for parseDecimal (config.txt values, bad-track entries, command arguments):
// the text, ended by a carriage return, and its length.
inline constexpr std::size_t WORK_BUFFER_BYTES = 128;

struct DecimalWorkBuffer {
    std::array<std::uint8_t, WORK_BUFFER_BYTES> text{};
    std::uint8_t length = 0;
};

struct UiRecords {
    ScreenState screen;
    ColourScheme colours;
    MenuDefinition menu;
    SelectorResult selectorResult;
    SelectorState selector;
    LineBuffer lineBuffer;  // a line buffer any screen may use
    DecimalWorkBuffer workBuffer;
    bool lineEscaped = false;  // ESC ended enterLine
    bool lineEmpty = false;    // RET ended enterLine with nothing entered
    bool numberValid = false;  // the last enterNumber gave a valid number
};

}  // namespace korvel
