// The fourteen two-letter commands, numbered in the order of their table.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/run_kinds.h"

namespace korvel {

enum class CommandCode : std::uint8_t {
    COMMAND_FILE = 0,         // cf: run a command file (command tail only)
    LOAD_PARAMETERS = 1,      // lp: load a .DPR file and make it active
    DEFAULT_PARAMETERS = 2,   // df: the start-up parameters again
    VERIFIES_PER_FORMAT = 3,  // np: the number of verify passes
    DRIVE_NUMBER = 4,         // dn: select drive 0 or 1
    FORMAT = 5,               // fm: format the drive
    DEST_RW_TEST = 6,         // dt: destructive read/write test
    FORMAT_RW_TEST = 7,       // ft: format and read/write test
    NON_DEST_VERIFY = 8,      // nt: non-destructive verify
    LOAD_BAD_TRACKS = 9,      // lb: load a .BTK file
    SAVE_BAD_TRACKS = 10,     // sb: save a .BTK file
    SAVE_ARCHIVE = 11,        // sa: append the bad-track image to the archive
    ENABLE_DRIVE_LOG = 12,    // ea: switch the drive log on
    INTERLEAVE = 13,          // il: the format interleave
};

inline constexpr std::size_t COMMAND_CODE_COUNT = 14;

// Both letters of a code are lower case or both upper case.
inline constexpr std::string_view COMMAND_CODES_LOWER = "cflpdfnpdnfmdtftntlbsbsaeail";
inline constexpr std::string_view COMMAND_CODES_UPPER = "CFLPDFNPDNFMDTFTNTLBSBSAEAIL";
static_assert(COMMAND_CODES_LOWER.size() == 2 * COMMAND_CODE_COUNT);
static_assert(COMMAND_CODES_UPPER.size() == 2 * COMMAND_CODE_COUNT);

// The commands that start a run of a kind, and whether a key that stops the run ends the
// command file too.
struct TestCommand {
    CommandCode code;
    TestKind kind;
    bool keyStopEndsFile;
};
inline constexpr TestCommand TEST_COMMANDS[] = {
    {CommandCode::FORMAT, TestKind::FORMAT_DRIVE, false},
    {CommandCode::DEST_RW_TEST, TestKind::DEST_RW_TEST, true},
    {CommandCode::FORMAT_RW_TEST, TestKind::FORMAT_RW_TEST, true},
    {CommandCode::NON_DEST_VERIFY, TestKind::NON_DEST_VERIFY, true},
};

}  // namespace korvel
