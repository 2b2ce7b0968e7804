#include "data/file_services.h"

#include <algorithm>
#include <array>

namespace korvel {

namespace {

constexpr std::array<std::string_view, FILE_KIND_COUNT> EXTENSIONS{".BTK", ".DPR", ".ELG"};

}  // namespace

void setBaseNames(Program& p, std::string_view text) {
    // A base name holds 40 characters; a longer text (from the command file) is cut there.
    const std::string_view kept = text.substr(0, MAX_BASE_NAME);
    for (BaseName& name : p.data.baseNames) {
        name.text.fill(0);
        std::copy(kept.begin(), kept.end(), name.text.begin());
        name.length = static_cast<std::uint8_t>(kept.size());
    }
}

bool buildFilePath(Program& p, FileKind kind) {
    p.data.filePath.fill(0);
    const std::string_view base = p.data.baseNames[static_cast<std::size_t>(kind)].view();
    // The path, its extension and its NUL must fit: a longer base name is refused.
    if (base.size() > MAX_PATH_BASE_NAME) return false;
    const std::string_view extension = EXTENSIONS[static_cast<std::size_t>(kind)];
    auto end = std::copy(base.begin(), base.end(), p.data.filePath.begin());
    std::copy(extension.begin(), extension.end(), end);
    return true;
}

std::string_view filePathText(const Program& p) {
    const auto& path = p.data.filePath;
    return {path.data(), static_cast<std::size_t>(std::find(path.begin(), path.end(), '\0') - path.begin())};
}

bool probeDrive(Program& p) {
    const std::string_view path = filePathText(p);
    std::uint8_t drive = p.core.defaultDrive;
    if (path.size() >= 2 && path[1] == ':') {
        const std::string_view lower = "abcd";
        const std::string_view upper = "ABCD";
        std::size_t found = lower.find(path[0]);
        if (found == std::string_view::npos) found = upper.find(path[0]);
        if (found == std::string_view::npos) return false;
        drive = static_cast<std::uint8_t>(found);
    }
    if (!p.pc.dos.absoluteDiskRead(drive, 1, 0, p.data.probeBuffer)) return false;
    p.data.probedDrive = static_cast<std::uint8_t>(drive + 1);
    return true;
}

bool checkFreeSpace(Program& p, std::uint8_t drive, std::uint32_t bytes, std::uint8_t row,
                    std::uint8_t column) {
    (void)p, (void)drive, (void)bytes, (void)row, (void)column;  // TODO: not built yet
    return true;
}

void reportFileError(Program& p, std::uint16_t errorCode) {
    (void)p, (void)errorCode;  // TODO: not built yet
}

}  // namespace korvel
