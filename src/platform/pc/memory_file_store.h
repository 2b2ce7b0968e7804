// A drive directory held in memory, for tests: files and subdirectories put in by the test,
// read-only files, a free space the test sets, calls that fail as a failing host's do, and the
// bytes of every file to look at.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/file_store.h"

namespace korvel::pc {

enum class FileAttribute : std::uint8_t { NORMAL, READ_ONLY };

// The calls of a store that a test can make fail.
enum class StoreCall : std::uint8_t { OPEN, CREATE, READ, WRITE, LENGTH, SET_LENGTH, CLOSE };

class MemoryFileStore : public FileStore {
public:
    MemoryFileStore();

    // Paths as a store takes them ("SUB\NAME.EXT"); any case, kept in upper case.
    void addFile(std::string_view path, std::string_view bytes, FileAttribute attribute = FileAttribute::NORMAL);
    void addDirectory(std::string_view path);
    // The space free now; files that grow later take their clusters from it.
    void setFreeSpace(FreeSpace space);
    void setFreeBytes(std::uint64_t freeBytes);
    // The `nth` call of that kind from now (1: the next) fails with `error` and changes nothing.
    // As on a host directory, a handle whose write or new length failed, or whose close fails,
    // leaves its file as it was before the handle changed it, and its close fails. A close that
    // fails `AFTER_CHANGES` has put them in place all the same, as a host whose directory sync
    // fails after the rename.
    enum class ClosingFailure : std::uint8_t { BEFORE_CHANGES, AFTER_CHANGES };
    void failCall(StoreCall call, unsigned nth, std::uint16_t error, ClosingFailure when = ClosingFailure::BEFORE_CHANGES);

    bool exists(std::string_view path) const;
    bool readOnly(std::string_view path) const;
    std::optional<std::string> text(std::string_view path) const;  // the file's bytes
    std::vector<std::string> fileNames() const;                   // every file's path, upper case
    std::size_t openCount() const;

    StoreOpen open(std::string_view path, bool forWriting) override;
    StoreOpen create(std::string_view path, bool readOnly) override;
    std::uint16_t remove(std::string_view path) override;
    StoreCount read(StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) override;
    StoreCount write(StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) override;
    StoreCount length(StoreFile file) override;
    std::uint16_t setLength(StoreFile file, std::uint32_t length) override;
    std::uint16_t close(StoreFile file) override;
    FreeSpace freeSpace() override;

private:
    struct File {
        std::vector<std::uint8_t> bytes;
        bool readOnly = false;
    };
    struct OpenFile {
        std::string path;
        bool readOnlyAtClose = false;
        bool changed = false;               // the handle has created or changed the file
        std::optional<std::vector<std::uint8_t>> before;  // the bytes then; none: a new file
        std::uint16_t failed = 0;           // the error of a failed change, given again at close
    };
    struct Failure {
        unsigned callsLeft = 0;  // 0: none due
        std::uint16_t error = 0;
        ClosingFailure when = ClosingFailure::BEFORE_CHANGES;
    };

    std::uint16_t parentError(std::string_view path) const;
    std::uint64_t clustersInUse() const;  // 3 when a directory on the way is missing
    File* openedFile(StoreFile file);
    // The error due for this call, or 0.
    std::uint16_t injected(StoreCall call);
    // Keeps what the file held before the handle's first change.
    void noteChange(OpenFile& handle, const File& file);

    std::map<std::string, File> files_;
    std::set<std::string> directories_;
    std::map<StoreFile, OpenFile> open_;
    std::map<StoreCall, Failure> failures_;
    StoreFile nextFile_ = 1;
    FreeSpace space_;
    std::uint64_t clustersInUseAtSet_ = 0;
};

}  // namespace korvel::pc
