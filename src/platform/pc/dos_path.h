// The DOS path rules of the emulated drives: an optional drive letter A: to D:, components
// separated by '\' or '/', names matched without regard to case and cut to 8.3, "." and ".."
// (which stops at the drive's root), and nothing outside the drive's directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::pc {

inline constexpr std::size_t DOS_PATH_MAX = 64;    // DOS's limit on a path inside a drive
inline constexpr std::size_t DOS_DRIVE_COUNT = 4;  // A: to D:

// A path reduced for a FileStore: "SUB\NAME.EXT" in upper case, or the DOS error code that
// explains why the path names no file.
struct ResolvedPath {
    std::uint16_t error = 0;  // 0: drive and text are valid
    std::uint8_t drive = 0;   // 0 = A:
    std::array<char, DOS_PATH_MAX> buffer{};
    std::size_t length = 0;

    constexpr bool ok() const { return error == 0; }
    std::string_view text() const { return {buffer.data(), length}; }
};

// `name` with the letters a to z in upper case, as DOS keeps names.
std::string upperCaseName(std::string_view name);

// `defaultDrive` is used when the path has no drive letter. A drive letter beyond D: or a
// malformed directory gives error 3 (path not found); a malformed or empty file name error 2
// (file not found), or 3 when `forCreate` is set, as DOS's open and create report them.
ResolvedPath resolveDosPath(std::string_view path, std::uint8_t defaultDrive, bool forCreate);

}  // namespace korvel::pc
