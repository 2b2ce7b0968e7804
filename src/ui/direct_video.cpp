#include "ui/direct_video.h"

#include "ui/screen_context.h"

namespace korvel {

namespace {

constexpr std::uint8_t RETRACE_BIT = 0x01;
// A status port that never changes (no adapter there) must not hang the program: each wait gives
// up after this many reads, far more than one display frame takes.
constexpr unsigned RETRACE_POLL_LIMIT = 100'000;
constexpr std::uint8_t VIDEO_ENABLE_BIT = 0x08;

bool inRetrace(ScreenContext& s) {
    return (s.video.inPort(s.ui.screen.statusPort) & RETRACE_BIT) != 0;
}

// The box fits on the screen and is large enough to have sides and an interior row.
bool boxDrawable(const BoxGeometry& box) {
    return box.innerWidth >= 1 && box.height >= 3 &&
           box.left + box.innerWidth + 1 <= LAST_COLUMN && box.top + box.height - 1 <= LAST_ROW;
}

void writeRun(ScreenContext& s, std::uint8_t row, std::uint8_t column, std::uint8_t count,
              std::uint8_t character, std::uint8_t attribute) {
    for (std::uint8_t i = 0; i < count; ++i) {
        writeCellSynced(s, videoCellOffset(row, static_cast<std::uint8_t>(column + i)), character,
                        attribute);
    }
}

// Reads the status port until its retrace bit reads `state`, within the poll limit.
void waitForRetraceBit(ScreenContext& s, bool state) {
    for (unsigned polls = 0; polls < RETRACE_POLL_LIMIT && inRetrace(s) != state; ++polls) {
    }
}

}  // namespace

void waitForRetrace(ScreenContext& s) {
    // Wait out a retrace already under way, so that the store falls at the start of the next one.
    waitForRetraceBit(s, false);
    waitForRetraceBit(s, true);
}

void writeCellSynced(ScreenContext& s, std::uint16_t offset, std::uint8_t character,
                     std::uint8_t attribute) {
    if (offset > PAGE_BYTES - 2) return;  // only page 0 is written
    waitForRetrace(s);
    s.video.storeWord(s.ui.screen.videoSegment, offset,
                         static_cast<std::uint16_t>(character | attribute << 8));
}

void videoOff(ScreenContext& s) {
    s.video.outPort(s.ui.screen.modeSelectPort,
                       static_cast<std::uint8_t>(s.ui.screen.modeSelectValue & ~VIDEO_ENABLE_BIT));
}

void videoOn(ScreenContext& s) {
    s.video.outPort(s.ui.screen.modeSelectPort,
                       static_cast<std::uint8_t>(s.ui.screen.modeSelectValue | VIDEO_ENABLE_BIT));
}

void writeStringDirect(ScreenContext& s, std::string_view text) {
    std::uint16_t offset = videoCellOffset(s.ui.screen.cursorRow, s.ui.screen.cursorColumn);
    for (const char c : text) {
        if (c == '$' || offset > PAGE_BYTES - 2) return;  // text past row 24 is dropped
        writeCellSynced(s, offset, static_cast<std::uint8_t>(c), s.ui.screen.directTextAttribute);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

void drawBox(ScreenContext& s) {
    const BoxGeometry& box = s.ui.screen.boxGeometry;
    if (!boxDrawable(box)) return;
    const std::uint8_t attribute = s.ui.screen.boxAttribute;
    const auto right = static_cast<std::uint8_t>(box.left + box.innerWidth + 1);
    const auto inner = static_cast<std::uint8_t>(box.left + 1);
    const auto bottom = static_cast<std::uint8_t>(box.top + box.height - 1);

    writeCellSynced(s, videoCellOffset(box.top, box.left), BOX_CHARACTERS.topLeft, attribute);
    writeRun(s, box.top, inner, box.innerWidth, BOX_CHARACTERS.horizontal, attribute);
    writeCellSynced(s, videoCellOffset(box.top, right), BOX_CHARACTERS.topRight, attribute);
    for (auto row = static_cast<std::uint8_t>(box.top + 1); row < bottom; ++row) {
        writeCellSynced(s, videoCellOffset(row, box.left), BOX_CHARACTERS.vertical, attribute);
        writeCellSynced(s, videoCellOffset(row, right), BOX_CHARACTERS.vertical, attribute);
    }
    writeCellSynced(s, videoCellOffset(bottom, box.left), BOX_CHARACTERS.bottomLeft, attribute);
    writeRun(s, bottom, inner, box.innerWidth, BOX_CHARACTERS.horizontal, attribute);
    writeCellSynced(s, videoCellOffset(bottom, right), BOX_CHARACTERS.bottomRight, attribute);
}

void fillWindow(ScreenContext& s) {
    const BoxGeometry& box = s.ui.screen.boxGeometry;
    if (!boxDrawable(box)) return;
    const auto bottom = static_cast<std::uint8_t>(box.top + box.height - 1);
    for (auto row = static_cast<std::uint8_t>(box.top + 1); row < bottom; ++row) {
        writeRun(s, row, static_cast<std::uint8_t>(box.left + 1), box.innerWidth, ' ',
                 s.ui.screen.fillAttribute);
    }
}

}  // namespace korvel
