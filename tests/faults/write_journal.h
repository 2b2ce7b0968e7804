// What a process did to the files under one directory, read from its trace (strace -f -qq -y
// -e write=all, the calls of TRACED_CALLS), and the states a crash may leave those files in.
//
// Durability follows what the host promises and nothing more: a file's writes and truncations
// are on the disk once the file is synced (fsync, fdatasync), the names of a directory (creations,
// links, removals, and renames into it) once the directory is synced, everything at a sync or
// syncfs (sync_file_range promises nothing). Until
// then any of them may be lost: a crash keeps a random subset of a file's unsynced changes,
// applied in any order, each write torn at 512-byte boundaries; and an unsynced change of a name
// may or may not have happened.
//
//   auto journal = WriteJournal::read(trace, root, workingDirectory, before);  // or a problem
//   for (std::size_t cut : std::get<WriteJournal>(journal).syncPoints()) {
//       FileTree crashed = std::get<WriteJournal>(journal).crashState(before, cut, random);
//       ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "support/file_tree.h"

namespace korvel {

// The calls a trace for the journal must show (strace -e trace=...).
extern const char* const TRACED_CALLS;

class WriteJournal {
public:
    // The journal of a trace of a process started in `workingDirectory`, over the files `before`
    // under `root` as the process found them; or a message naming the first call it cannot model
    // (one that changes a file under `root` in a way the journal does not know).
    static std::variant<WriteJournal, std::string> read(const std::string& tracePath, const std::string& root,
                                                        const std::string& workingDirectory, const FileTree& before);

    // The moments just before each sync, and the end of the trace: the crash points worth trying.
    std::vector<std::size_t> syncPoints() const;
    std::size_t steps() const { return steps_.size(); }

    // The files after a crash just before step `cut` (steps() for the end), from the files before.
    FileTree crashState(const FileTree& before, std::size_t cut, std::mt19937_64& random) const;

private:
    enum class Kind { WRITE, TRUNCATE, CREATE, LINK, REMOVE, RENAME, SYNC_FILE, SYNC_DIRECTORY, SYNC_ALL };
    struct Step {
        Kind kind;
        int file = -1;            // WRITE, TRUNCATE, SYNC_FILE, CREATE, LINK: the file (an inode)
        std::uint64_t offset = 0;  // WRITE: where; TRUNCATE: the new length
        std::string bytes = {};   // WRITE
        std::string name = {};    // CREATE, LINK, REMOVE, RENAME (its source), SYNC_DIRECTORY
        std::string target = {};  // RENAME
    };

    std::vector<Step> steps_;
    std::vector<std::string> initialNames_;  // file k of the journal is the file of this name before
    friend class JournalReader;
};

}  // namespace korvel
