// A drive directory held in memory, for tests: files and subdirectories put in by the test,
// read-only files, a free space the test sets, and the bytes of every file to look at.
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

class MemoryFileStore : public FileStore {
public:
    MemoryFileStore();

    // Paths as a store takes them ("SUB\NAME.EXT"); any case, kept in upper case.
    void addFile(std::string_view path, std::string_view bytes, FileAttribute attribute = FileAttribute::NORMAL);
    void addDirectory(std::string_view path);
    // The space free now; files that grow later take their clusters from it.
    void setFreeSpace(FreeSpace space);
    void setFreeBytes(std::uint64_t freeBytes);

    bool exists(std::string_view path) const;
    bool readOnly(std::string_view path) const;
    std::optional<std::string> text(std::string_view path) const;  // the file's bytes
    std::vector<std::string> fileNames() const;                   // every file's path, upper case
    std::size_t openCount() const;

    StoreOpen open(std::string_view path, bool forWriting) override;
    StoreOpen create(std::string_view path, bool readOnly) override;
    std::uint16_t remove(std::string_view path) override;
    std::size_t read(StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) override;
    StoreWrite write(StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) override;
    std::uint32_t length(StoreFile file) override;
    bool setLength(StoreFile file, std::uint32_t length) override;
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
    };

    std::uint16_t parentError(std::string_view path) const;
    std::uint64_t clustersInUse() const;  // 3 when a directory on the way is missing
    File* openedFile(StoreFile file);

    std::map<std::string, File> files_;
    std::set<std::string> directories_;
    std::map<StoreFile, OpenFile> open_;
    StoreFile nextFile_ = 1;
    FreeSpace space_;
    std::uint64_t clustersInUseAtSet_ = 0;
};

}  // namespace korvel::pc
