// A file written whole that appears under its name only when it is complete: until commit() it
// is an unnamed file in the target's directory (O_TMPFILE), so that a failure, or a kill at any
// moment, leaves neither a partial file nor a temporary one behind, and a file of that name that
// was there stays as it was. Where the file system has no unnamed files, a hidden temporary name
// stands in, removed again on failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvel::tools {

class OutputFile {
public:
    // nullopt when the file cannot be made (the host's reason in `problem`).
    static std::optional<OutputFile> create(const std::string& path, std::string& problem);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    int descriptor() const { return fd_; }
    // These return false with the host's reason in `problem`.
    bool resize(std::uint64_t bytes, std::string& problem);
    bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& problem);
    // Gives the file its name, replacing a file of that name, and syncs the directory.
    bool commit(std::string& problem);

private:
    OutputFile(std::string path, int fd, std::string temporaryName)
        : path_(std::move(path)), fd_(fd), temporaryName_(std::move(temporaryName)) {}

    std::string path_;
    int fd_ = -1;
    std::string temporaryName_;  // empty while the file has no name
    bool committed_ = false;
};

// Replaces a small file whole through an OutputFile, with its data synced before it is named.
bool replaceFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, std::string& problem);

}  // namespace korvel::tools
