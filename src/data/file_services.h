// What every data-file operation shares: the base names, the path, the drive probe, the free-space
// check and the file-error messages.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/program.h"
#include "data/data_records.h"

namespace korvel {

// Where the data files' messages stand: the message at row 15, "PRESS ANY KEY TO CONTINUE." below.
inline constexpr std::uint8_t MESSAGE_ROW = 15;
inline constexpr std::uint8_t MESSAGE_COLUMN = 20;
inline constexpr std::string_view PRESS_ANY_KEY = "PRESS ANY KEY TO CONTINUE.$";

// Sets all three base names to the text, cut to the 40 characters a base name holds.
void setBaseNames(DataRecords& data, std::string_view text);

// Builds filePath from the kind's base name and extension. False, with filePath empty, when the
// base name is too long for the path and its NUL.
[[nodiscard]] bool buildFilePath(DataRecords& data, FileKind kind);

// A NUL-terminated name (filePath, badTrackFileName) up to its NUL or the end of its buffer.
std::string_view untilNul(std::span<const char> name);
// filePath up to its NUL.
std::string_view filePathText(const DataRecords& data);

// Finds the drive of filePath (a leading letter and colon, else the default drive, 0 = A:) and
// reads its sector 0. True when it answers; probedDrive then holds it (1 = A:).
[[nodiscard]] bool probeDrive(DataRecords& data, DosService& dos, std::uint8_t defaultDrive);

// True when the drive (1 = A:) has at least `bytes` free; otherwise shows the message at the row
// and column, waits for a key, blanks the two rows, and answers false.
[[nodiscard]] bool checkFreeSpace(ScreenContext& s, std::uint8_t drive, std::uint32_t bytes,
                                  std::uint8_t row, std::uint8_t column);

// The message for a DOS error code (2 and 18 have their own; a failed probe passes
// dos_error::INVALID_DRIVE) at row 15, column 20, then a key.
void reportFileError(Program& p, std::uint16_t errorCode);
// The same for a file whose path is not filePath (a command file's name with ".cmd").
void reportFileError(Program& p, std::uint16_t errorCode, std::string_view path);

// Copies the first bytes of filePath (with its NUL) into badTrackFileName.
void rememberBadTrackFile(DataRecords& data);

// Writes the whole block (at most 1000 bytes) at `position` of the open file. Returns 0, the DOS
// error code, or NO_MORE_FILES (18, shown as "INSUFFICIENT STORAGE SPACE") when DOS wrote fewer
// bytes than asked, as it does on a full disk. A write that fails puts back the bytes the file
// held there and its length, so that the file is left as it was; when those bytes could not be
// read (a handle opened for writing only, a failed read) the file is not touched again.
inline constexpr std::uint16_t WRITE_COMPLETE = 0;
[[nodiscard]] std::uint16_t writeBlock(DosService& dos, std::uint16_t handle, std::uint32_t position,
                                       std::span<const std::uint8_t> block);

}  // namespace korvel
