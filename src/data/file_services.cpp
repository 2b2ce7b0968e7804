#include "data/file_services.h"

#include <algorithm>
#include <array>

#include "ui/screen_output.h"

namespace korvel {

namespace {

// Indexed by the FileKind value, so the order here must follow that enum.
constexpr std::array<std::string_view, FILE_KIND_COUNT> EXTENSIONS{".BTK", ".DPR", ".ELG"};
constexpr std::uint16_t INVALID_DRIVE_MARK = 0xFFFF;  // function 36h's AX for an invalid drive

}  // namespace

void setBaseNames(DataRecords& data, std::string_view text) {
    // A base name holds 40 characters; a longer text (from the command file) is cut there.
    const std::string_view kept = text.substr(0, MAX_BASE_NAME);
    for (BaseName& name : data.baseNames) {
        name.text.fill(0);
        std::copy(kept.begin(), kept.end(), name.text.begin());
        name.length = static_cast<std::uint8_t>(kept.size());
    }
}

bool buildFilePath(DataRecords& data, FileKind kind) {
    data.filePath.fill(0);
    const std::string_view base = data.baseNames[static_cast<std::size_t>(kind)].view();
    // The path, its extension and its NUL must fit: a longer base name is refused.
    if (base.size() > MAX_PATH_BASE_NAME) return false;
    const std::string_view extension = EXTENSIONS[static_cast<std::size_t>(kind)];
    auto end = std::copy(base.begin(), base.end(), data.filePath.begin());
    std::copy(extension.begin(), extension.end(), end);
    return true;
}

std::string_view untilNul(std::span<const char> name) {
    return {name.data(), static_cast<std::size_t>(std::find(name.begin(), name.end(), '\0') - name.begin())};
}

std::string_view filePathText(const DataRecords& data) { return untilNul(data.filePath); }

bool probeDrive(DataRecords& data, DosService& dos, std::uint8_t defaultDrive) {
    const std::string_view path = filePathText(data);
    std::uint8_t drive = defaultDrive;
    if (path.size() >= 2 && path[1] == ':') {
        const std::string_view lower = "abcd";
        const std::string_view upper = "ABCD";
        std::size_t found = lower.find(path[0]);
        if (found == std::string_view::npos) found = upper.find(path[0]);
        if (found == std::string_view::npos) return false;
        drive = static_cast<std::uint8_t>(found);
    }
    if (!dos.absoluteDiskRead(drive, 1, 0, data.probeBuffer)) return false;
    data.probedDrive = static_cast<std::uint8_t>(drive + 1);
    return true;
}

bool checkFreeSpace(ScreenContext& s, std::uint8_t drive, std::uint32_t bytes, std::uint8_t row,
                    std::uint8_t column) {
    const FreeSpace space = s.dos.getFreeSpace(drive);
    // A drive DOS calls invalid is left to the probe that follows, which reports it.
    if (space.sectorsPerCluster == INVALID_DRIVE_MARK) return true;
    // Computed wide so that a large drive never wraps round to "too small".
    const std::uint64_t free = std::uint64_t{space.sectorsPerCluster} * space.bytesPerSector *
                               space.freeClusters;
    if (free >= bytes) return true;
    printAt(s, row, column, "INSUFFICENT DISK SPACE FOR SAVE.$");
    printAt(s, static_cast<std::uint8_t>(row + 1), column, PRESS_ANY_KEY);
    s.keyboard.readKey();
    clearRowFrom(s, row, column);
    clearRowFrom(s, static_cast<std::uint8_t>(row + 1), column);
    return false;
}

void reportFileError(Program& p, std::uint16_t errorCode) { reportFileError(p, errorCode, filePathText(p.data)); }

void reportFileError(Program& p, std::uint16_t errorCode, std::string_view path) {
    if (p.commands.commandMode) clearScreen(p);
    switch (errorCode) {
        case dos_error::FILE_NOT_FOUND:
            printAt(p, MESSAGE_ROW, MESSAGE_COLUMN, path);
            printString(p, " NOT FOUND$", p.ui.colours.normalText);
            break;
        case dos_error::NO_MORE_FILES:
            printAt(p, MESSAGE_ROW, MESSAGE_COLUMN, "INSUFFICIENT STORAGE SPACE$");
            break;
        default:
            printAt(p, MESSAGE_ROW, MESSAGE_COLUMN, "DRIVE ACCESS ERROR$");
            break;
    }
    printAt(p, MESSAGE_ROW + 1, MESSAGE_COLUMN, PRESS_ANY_KEY);
    p.platform.keyboard.readKey();
    clearRowFrom(p, MESSAGE_ROW + 1, MESSAGE_COLUMN);
    clearRowFrom(p, MESSAGE_ROW, MESSAGE_COLUMN);
}

void rememberBadTrackFile(DataRecords& data) {
    data.badTrackFileName = data.filePath;
}

std::uint16_t writeBlock(DosService& dos, std::uint16_t handle, std::uint32_t position,
                         std::span<const std::uint8_t> block) {
    const DosService::SeekResult end = dos.seekFile(handle, SeekMethod::FROM_END, 0);
    if (end.result.failed()) return end.result.errorCode();
    const auto at = static_cast<std::int32_t>(position);
    // What the file holds where the block goes, kept to be put back if the block does not fit.
    std::array<std::uint8_t, BadTrackImage::BYTES> held{};
    const std::size_t heldSize = std::min(block.size(), held.size());
    const std::size_t expected = end.position > position ? std::min<std::size_t>(heldSize, end.position - position) : 0;
    dos.seekFile(handle, SeekMethod::FROM_START, at);
    const DosResult read = dos.readFile(handle, std::span(held).first(heldSize));
    // Only old bytes read in full can be put back.
    const bool heldAll = !read.failed() && read.ax == expected;

    dos.seekFile(handle, SeekMethod::FROM_START, at);
    const DosResult written = dos.writeFile(handle, block);
    if (!written.failed() && written.ax >= block.size()) return WRITE_COMPLETE;

    if (heldAll) {
        dos.seekFile(handle, SeekMethod::FROM_START, at);
        (void)dos.writeFile(handle, std::span(held).first(expected));
        dos.seekFile(handle, SeekMethod::FROM_START, static_cast<std::int32_t>(end.position));
        (void)dos.writeFile(handle, {});  // a write of 0 bytes sets the length there
    }
    return written.failed() ? written.errorCode() : dos_error::NO_MORE_FILES;
}

}  // namespace korvel
