// The shared records of command-file mode: the flag other folders read, the scan state of the
// command tail and the bytes of the command file last opened.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvel {

// Only the start of a command file is read.
inline constexpr std::size_t MAX_COMMAND_FILE_BYTES = 255;
// The argument of cf is cut to this many characters before ".cmd" is appended.
inline constexpr std::size_t MAX_COMMAND_FILE_NAME = 40;
// The name, ".cmd" and the NUL that ends the path handed to DOS.
inline constexpr std::size_t COMMAND_FILE_PATH_BYTES = MAX_COMMAND_FILE_NAME + 5;

struct CommandFileBuffer {
    std::array<std::uint8_t, MAX_COMMAND_FILE_BYTES> bytes{};
    std::size_t length = 0;    // bytes read, 0 to 255
    std::size_t position = 0;  // scan position, 0 for every file
};

struct CommandRecords {
    // On while the commands run: the test engine skips its menu and confirmation, the data files
    // their success messages. Start-up sets and clears it around runCommands.
    bool commandMode = false;
    // Scan position in the command tail: 1 is the first character after the length byte.
    std::size_t tailPosition = 1;
    CommandFileBuffer commandFile;
    // "name.cmd" and its NUL: the name cut to 40 characters needs 45 bytes.
    std::array<char, COMMAND_FILE_PATH_BYTES> commandFilePath{};
};

}  // namespace korvel
