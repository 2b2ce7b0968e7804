#include "ui/direct_video.h"

#include "core/program.h"

namespace korvel {

namespace {

constexpr std::uint8_t RETRACE_BIT = 0x01;
// A status port that never changes (no adapter there) must not hang the program: each wait gives
// up after this many reads, far more than one display frame takes.
constexpr unsigned RETRACE_POLL_LIMIT = 100'000;
constexpr std::uint8_t VIDEO_ENABLE_BIT = 0x08;

bool inRetrace(Program& p) {
    return (p.platform.video.inPort(p.ui.screen.statusPort) & RETRACE_BIT) != 0;
}

// The box fits on the screen and is large enough to have sides and an interior row.
bool boxDrawable(const BoxGeometry& box) {
    return box.innerWidth >= 1 && box.height >= 3 &&
           box.left + box.innerWidth + 1 <= LAST_COLUMN && box.top + box.height - 1 <= LAST_ROW;
}

void writeRun(Program& p, std::uint8_t row, std::uint8_t column, std::uint8_t count,
              std::uint8_t character, std::uint8_t attribute) {
    for (std::uint8_t i = 0; i < count; ++i) {
        writeCellSynced(p, videoCellOffset(row, static_cast<std::uint8_t>(column + i)), character,
                        attribute);
    }
}

// Reads the status port until its retrace bit reads `state`, within the poll limit.
void waitForRetraceBit(Program& p, bool state) {
    for (unsigned polls = 0; polls < RETRACE_POLL_LIMIT && inRetrace(p) != state; ++polls) {
    }
}

}  // namespace

void waitForRetrace(Program& p) {
    // Wait out a retrace already under way, so that the store falls at the start of the next one.
    waitForRetraceBit(p, false);
    waitForRetraceBit(p, true);
}

void writeCellSynced(Program& p, std::uint16_t offset, std::uint8_t character,
                     std::uint8_t attribute) {
    if (offset > PAGE_BYTES - 2) return;  // only page 0 is written
    waitForRetrace(p);
    p.platform.video.storeWord(p.ui.screen.videoSegment, offset,
                         static_cast<std::uint16_t>(character | attribute << 8));
}

void videoOff(Program& p) {
    p.platform.video.outPort(p.ui.screen.modeSelectPort,
                       static_cast<std::uint8_t>(p.ui.screen.modeSelectValue & ~VIDEO_ENABLE_BIT));
}

void videoOn(Program& p) {
    p.platform.video.outPort(p.ui.screen.modeSelectPort,
                       static_cast<std::uint8_t>(p.ui.screen.modeSelectValue | VIDEO_ENABLE_BIT));
}

void writeStringDirect(Program& p, std::string_view text) {
    std::uint16_t offset = videoCellOffset(p.ui.screen.cursorRow, p.ui.screen.cursorColumn);
    for (const char c : text) {
        if (c == '$' || offset > PAGE_BYTES - 2) return;  // text past row 24 is dropped
        writeCellSynced(p, offset, static_cast<std::uint8_t>(c), p.ui.screen.directTextAttribute);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

void drawBox(Program& p) {
    const BoxGeometry& box = p.ui.screen.boxGeometry;
    if (!boxDrawable(box)) return;
    const std::uint8_t attribute = p.ui.screen.boxAttribute;
    const auto right = static_cast<std::uint8_t>(box.left + box.innerWidth + 1);
    const auto inner = static_cast<std::uint8_t>(box.left + 1);
    const auto bottom = static_cast<std::uint8_t>(box.top + box.height - 1);

    writeCellSynced(p, videoCellOffset(box.top, box.left), BOX_CHARACTERS.topLeft, attribute);
    writeRun(p, box.top, inner, box.innerWidth, BOX_CHARACTERS.horizontal, attribute);
    writeCellSynced(p, videoCellOffset(box.top, right), BOX_CHARACTERS.topRight, attribute);
    for (auto row = static_cast<std::uint8_t>(box.top + 1); row < bottom; ++row) {
        writeCellSynced(p, videoCellOffset(row, box.left), BOX_CHARACTERS.vertical, attribute);
        writeCellSynced(p, videoCellOffset(row, right), BOX_CHARACTERS.vertical, attribute);
    }
    writeCellSynced(p, videoCellOffset(bottom, box.left), BOX_CHARACTERS.bottomLeft, attribute);
    writeRun(p, bottom, inner, box.innerWidth, BOX_CHARACTERS.horizontal, attribute);
    writeCellSynced(p, videoCellOffset(bottom, right), BOX_CHARACTERS.bottomRight, attribute);
}

void fillWindow(Program& p) {
    const BoxGeometry& box = p.ui.screen.boxGeometry;
    if (!boxDrawable(box)) return;
    const auto bottom = static_cast<std::uint8_t>(box.top + box.height - 1);
    for (auto row = static_cast<std::uint8_t>(box.top + 1); row < bottom; ++row) {
        writeRun(p, row, static_cast<std::uint8_t>(box.left + 1), box.innerWidth, ' ',
                 p.ui.screen.fillAttribute);
    }
}

}  // namespace korvel
