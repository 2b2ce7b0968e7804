#include "platform/pc/dos_path.h"

#include <string_view>

#include "platform/types.h"

namespace korvel::pc {

namespace {

constexpr std::size_t NAME_CHARACTERS = 8;
constexpr std::size_t EXTENSION_CHARACTERS = 3;
constexpr std::size_t MAX_DEPTH = 32;

struct DosName {
    std::array<char, NAME_CHARACTERS + 1 + EXTENSION_CHARACTERS> text{};
    std::size_t length = 0;
};

bool separator(char c) { return c == '\\' || c == '/'; }

// Characters DOS does not allow in a name (wildcards included: open and create take none).
bool allowedInName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return false;
    return std::string_view("\"*+,/:;<=>?[\\]|.").find(c) == std::string_view::npos;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One component reduced to its upper-case 8.3 form: a longer name or extension is cut, as DOS
// cuts it. Empty when the component is not a valid name.
DosName reduceName(std::string_view component) {
    DosName name;
    const std::size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
    if (base.empty()) return name;
    for (const char c : base) {
        if (!allowedInName(c)) return DosName{};
    }
    for (const char c : extension) {
        if (!allowedInName(c)) return DosName{};
    }
    for (std::size_t i = 0; i < base.size() && i < NAME_CHARACTERS; ++i) name.text[name.length++] = upper(base[i]);
    if (!extension.empty()) {
        name.text[name.length++] = '.';
        for (std::size_t i = 0; i < extension.size() && i < EXTENSION_CHARACTERS; ++i) {
            name.text[name.length++] = upper(extension[i]);
        }
    }
    return name;
}

ResolvedPath failure(std::uint16_t error) {
    ResolvedPath resolved;
    resolved.error = error;
    return resolved;
}

}  // namespace

std::string upperCaseName(std::string_view name) {
    std::string upperCase(name);
    for (char& c : upperCase) c = upper(c);
    return upperCase;
}

ResolvedPath resolveDosPath(std::string_view path, std::uint8_t defaultDrive, bool forCreate) {
    const std::uint16_t badName = forCreate ? dos_error::PATH_NOT_FOUND : dos_error::FILE_NOT_FOUND;
    std::uint8_t drive = defaultDrive;
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = upper(path[0]);
        // Letters beyond D: name no drive of this machine; open and create report path not found.
        if (letter < 'A' || letter >= static_cast<char>('A' + DOS_DRIVE_COUNT)) return failure(dos_error::PATH_NOT_FOUND);
        drive = static_cast<std::uint8_t>(letter - 'A');
        path.remove_prefix(2);
    }
    // The current directory of every drive is its root, so a leading '\' changes nothing; an
    // absolute host path ("/etc/x") therefore stays inside the drive.
    if (!path.empty() && separator(path.front())) path.remove_prefix(1);

    std::array<DosName, MAX_DEPTH> components{};
    std::size_t depth = 0;
    bool lastNamesFile = false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = start;
        while (end < path.size() && !separator(path[end])) ++end;
        const std::string_view component = path.substr(start, end - start);
        const bool last = end >= path.size();
        if (component == "." || component == "..") {
            if (component == ".." && depth > 0) --depth;  // ".." stops at the drive's root
            lastNamesFile = false;
        } else {
            const DosName name = reduceName(component);
            if (name.length == 0) return failure(last ? badName : dos_error::PATH_NOT_FOUND);
            if (depth == MAX_DEPTH) return failure(dos_error::PATH_NOT_FOUND);
            components[depth++] = name;
            lastNamesFile = true;
        }
        if (last) break;
        start = end + 1;
    }
    if (!lastNamesFile) return failure(badName);  // the path names a directory, not a file

    ResolvedPath resolved;
    resolved.drive = drive;
    for (std::size_t i = 0; i < depth; ++i) {
        const std::size_t needed = components[i].length + (i > 0 ? 1 : 0);
        if (resolved.length + needed > DOS_PATH_MAX) return failure(dos_error::PATH_NOT_FOUND);
        if (i > 0) resolved.buffer[resolved.length++] = '\\';
        for (std::size_t c = 0; c < components[i].length; ++c) resolved.buffer[resolved.length++] = components[i].text[c];
    }
    return resolved;
}

}  // namespace korvel::pc
