// What every data-file operation shares: the base names, the path, the drive probe, the free-space
// check and the file-error messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/program.h"
#include "data/data_records.h"

namespace korvel {

// Sets all three base names to the text, cut to the 40 characters a base name holds.
void setBaseNames(Program& p, std::string_view text);

// Builds filePath from the kind's base name and extension. False, with filePath empty, when the
// base name is too long for the path and its NUL.
[[nodiscard]] bool buildFilePath(Program& p, FileKind kind);

// filePath up to its NUL.
std::string_view filePathText(const Program& p);

// Finds the drive of filePath (a leading letter and colon, else the default drive) and reads its
// sector 0. True when it answers; probedDrive then holds it (1 = A:).
[[nodiscard]] bool probeDrive(Program& p);

// True when the drive (1 = A:) has at least `bytes` free; otherwise shows the message at the row
// and column, waits for a key, blanks the two rows, and answers false.
[[nodiscard]] bool checkFreeSpace(Program& p, std::uint8_t drive, std::uint32_t bytes,
                                  std::uint8_t row, std::uint8_t column);

// The message for a DOS error code (2 and 18 have their own; a failed probe passes
// dos_error::INVALID_DRIVE) at row 15, column 20, then a key.
void reportFileError(Program& p, std::uint16_t errorCode);

}  // namespace korvel
