/*
 * Emulates a PC text adapter as a byte array of character cells, a cursor for each page and a few
 * port bits, shared by BIOS-style calls, direct word access and DOS console output. Page calls
 * find their cells through pageMemory and segment addresses go through memoryOffset, so each is
 * checked against the fitted memory before a byte is touched. Changes to page 0 or to the picture
 * bit reach the display through changed once a sink is set; other pages change silently. Scrolling
 * and console output follow the selected page, while the display's view stays on page 0.
 */
#include "platform/pc/video_adapter.h"

#include <algorithm>

#include "platform/types.h"

namespace korvel::pc {

namespace {

constexpr std::uint16_t MONO_SEGMENT = 0xB000;
constexpr std::uint16_t COLOUR_SEGMENT = 0xB800;
constexpr std::uint8_t MODE_SELECT_PICTURE_ON = 0x08;
constexpr std::uint8_t POWER_ON_MODE_SELECT = 0x29;  // 80 x 25 text, picture on, blink
constexpr std::uint8_t BLANK = 0x20;

// Counts cells, not bytes, so callers double it: row 1, column 5 is cell 85, byte 170. Nothing is
// range-checked here; row 25 gives 2000, the first cell past the page.
std::size_t cellIndex(CursorPosition at) { return std::size_t{at.row} * TEXT_COLUMNS + at.column; }

}  // namespace

VideoAdapter::VideoAdapter(AdapterKind kind)
    : kind_(kind),
      memoryBytes_(kind == AdapterKind::MONOCHROME ? PAGE_STRIDE : 4 * PAGE_STRIDE),
      modeSelect_(POWER_ON_MODE_SELECT) {
    // The array has the colour size for both kinds, so memoryBytes_ is what limits a monochrome
    // adapter to its first 4096 bytes.
    for (std::size_t i = 0; i + 1 < memoryBytes_; i += 2) {
        memory_[i] = BLANK;
        memory_[i + 1] = 0x07;
    }
}

std::span<std::uint8_t> VideoAdapter::pageMemory(std::uint8_t page) {
    const std::size_t start = std::size_t{page} * PAGE_STRIDE;
    // Colour page 3 ends at 12288 + 4000 = 16288 of 16384 bytes and fits; page 4, or page 1 on
    // monochrome, yields an empty span that callers must test for.
    if (start + PAGE_BYTES > memoryBytes_) return {};  // a page the adapter does not have
    return std::span(memory_).subspan(start, PAGE_BYTES);
}

void VideoAdapter::changed(std::uint8_t page) {
    if (page == 0 && sink_ != nullptr) sink_->pageChanged();
}

void VideoAdapter::setCursor(std::uint8_t page, CursorPosition at) {
    if (page >= PAGE_COUNT) return;
    cursors_[page] = at;  // kept as given: the cursor may be parked off the screen
    changed(page);
}

CursorPosition VideoAdapter::getCursor(std::uint8_t page) { return page < PAGE_COUNT ? cursors_[page] : CursorPosition{}; }

void VideoAdapter::selectPage(std::uint8_t page) {
    // Refusing pages without memory keeps activePage_ valid, which consoleOutput relies on when it
    // indexes the page's cells unchecked.
    if (pageMemory(page).empty()) return;
    activePage_ = page;
}

void VideoAdapter::scrollPage(std::uint8_t page, std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                              CursorPosition bottomRight) {
    const std::span<std::uint8_t> cells = pageMemory(page);
    if (cells.empty()) return;
    const unsigned bottom = std::min<unsigned>(bottomRight.row, TEXT_ROWS - 1);
    const unsigned right = std::min<unsigned>(bottomRight.column, TEXT_COLUMNS - 1);
    if (topLeft.row > bottom || topLeft.column > right) return;
    const unsigned height = bottom - topLeft.row + 1;
    const unsigned shift = (lines == 0 || lines >= height) ? height : lines;  // 0 blanks the window
    const std::size_t width = (right - topLeft.column + 1) * 2;
    // Going from the top down matters, since each source row lies below its target and must be
    // read before it is itself overwritten.
    for (unsigned row = topLeft.row; row <= bottom; ++row) {
        const std::size_t to = cellIndex(CursorPosition{static_cast<std::uint8_t>(row), topLeft.column}) * 2;
        if (row + shift <= bottom) {
            const std::size_t from = to + std::size_t{shift} * TEXT_COLUMNS * 2;
            std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(from), width, cells.begin() + static_cast<std::ptrdiff_t>(to));
        } else {
            for (std::size_t i = 0; i < width; i += 2) {
                cells[to + i] = BLANK;
                cells[to + i + 1] = attribute;
            }
        }
    }
    changed(page);
}

void VideoAdapter::scrollUp(std::uint8_t lines, std::uint8_t attribute, CursorPosition topLeft,
                            CursorPosition bottomRight) {
    scrollPage(activePage_, lines, attribute, topLeft, bottomRight);
}

void VideoAdapter::writeCharacter(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                                  std::uint16_t count) {
    const std::span<std::uint8_t> cells = pageMemory(page);
    if (cells.empty()) return;
    // The copies run on along the rows from the cursor and stop at the end of the page.
    for (std::size_t cell = cellIndex(cursors_[page]), end = cell + count; cell < end && cell < PAGE_BYTES / 2; ++cell) {
        cells[cell * 2] = character;
        cells[cell * 2 + 1] = attribute;
    }
    changed(page);
}

VideoMode VideoAdapter::getMode() {
    return VideoMode{static_cast<std::uint8_t>(kind_ == AdapterKind::MONOCHROME ? 7 : 3), TEXT_COLUMNS, activePage_};
}

std::uint8_t VideoAdapter::inPort(std::uint16_t port) {
    if (port == statusPort()) {
        // Retrace (bit 0, and bit 3 with it) comes and goes on every read, so waits end at once.
        retracePhase_ = !retracePhase_;
        return retracePhase_ ? 0x09 : 0x00;
    }
    return 0xFF;  // the mode-select register is write-only; other ports are not this adapter's
}

void VideoAdapter::outPort(std::uint16_t port, std::uint8_t value) {
    if (port != modeSelectPort()) return;
    const bool wasOn = pictureOn();
    modeSelect_ = value;
    // Only a flip of the picture bit is reported; the other bits are stored without a redraw. The
    // old state has to be read before modeSelect_ is replaced.
    if (wasOn != pictureOn()) changed(0);
}

std::optional<std::size_t> VideoAdapter::memoryOffset(std::uint16_t segment, std::uint16_t offset) const {
    // Comparing linear addresses lets different segment:offset pairs reach the same cell:
    // B800:0010 and B801:0000 both give offset 16 on the colour adapter.
    const std::uint32_t linear = FarPointer{segment, offset}.linear();
    const std::uint32_t base = std::uint32_t{this->segment()} << 4;
    if (linear < base || linear - base + 1 >= memoryBytes_) return std::nullopt;  // both bytes must be there
    return linear - base;
}

void VideoAdapter::storeWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    const std::optional<std::size_t> at = memoryOffset(segment, offset);
    if (!at) return;
    writeLittleEndian16(std::span(memory_).subspan(*at), value);
    // Bytes 4000 to 4095 lie between page 0's last cell and the next page, so a store starting
    // there changes nothing visible.
    if (*at < PAGE_BYTES) changed(0);
}

std::uint16_t VideoAdapter::loadWord(std::uint16_t segment, std::uint16_t offset) {
    const std::optional<std::size_t> at = memoryOffset(segment, offset);
    if (!at) return 0xFFFF;
    return readLittleEndian16(std::span(memory_).subspan(*at));
}

void VideoAdapter::consoleOutput(std::uint8_t character) {
    const std::span<std::uint8_t> cells = pageMemory(activePage_);
    // A reference, so every move below updates the stored cursor of the active page directly.
    CursorPosition& at = cursors_[activePage_];
    auto newLine = [&] {
        if (at.row + 1 >= TEXT_ROWS) {
            // At the bottom row the page scrolls up, the new row taking the cursor's attribute.
            const std::size_t cell = std::min<std::size_t>(cellIndex(at), PAGE_BYTES / 2 - 1);
            scrollPage(activePage_, 1, cells[cell * 2 + 1], CursorPosition{0, 0},
                       CursorPosition{TEXT_ROWS - 1, TEXT_COLUMNS - 1});
            // Also brings a cursor parked below the screen back to the last row.
            at.row = TEXT_ROWS - 1;
        } else {
            ++at.row;
        }
    };
    switch (character) {
    case 0x0D: at.column = 0; break;
    case 0x0A: newLine(); break;
    case 0x08: if (at.column > 0) --at.column; break;
    case 0x07: break;  // the bell
    default:
        if (cellIndex(at) < PAGE_BYTES / 2) cells[cellIndex(at) * 2] = character;  // the attribute stays
        if (++at.column >= TEXT_COLUMNS) {
            // The column is reset before newLine, so a wrap at the bottom row takes its attribute
            // from column 0 of that row. A character at row 24, column 79 is written first, then
            // scrolled up to row 23, and the cursor ends at row 24, column 0.
            at.column = 0;
            newLine();
        }
        break;
    }
    changed(activePage_);
}

// A live view of the adapter's own memory, not a copy: later writes show through it, and it must
// not outlive the adapter.
std::span<const std::uint8_t, PAGE_BYTES> VideoAdapter::page0() const {
    return std::span<const std::uint8_t, PAGE_BYTES>(memory_.data(), PAGE_BYTES);
}

CursorPosition VideoAdapter::cursor() const { return cursors_[0]; }
bool VideoAdapter::pictureOn() const { return (modeSelect_ & MODE_SELECT_PICTURE_ON) != 0; }
AdapterKind VideoAdapter::kind() const { return kind_; }
std::uint16_t VideoAdapter::segment() const { return kind_ == AdapterKind::MONOCHROME ? MONO_SEGMENT : COLOUR_SEGMENT; }
std::uint16_t VideoAdapter::statusPort() const { return kind_ == AdapterKind::MONOCHROME ? 0x3BA : 0x3DA; }
std::uint16_t VideoAdapter::modeSelectPort() const { return kind_ == AdapterKind::MONOCHROME ? 0x3B8 : 0x3D8; }
// The pointer is kept but not owned, so the sink must outlive its use here; null turns
// notifications off.
void VideoAdapter::setDisplaySink(DisplaySink* sink) { sink_ = sink; }

}  // namespace korvel::pc
