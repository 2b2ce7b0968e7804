// The one way the host side reads and writes its files: calls a signal interrupted are retried,
// reads and writes move every byte asked or fail, a file expected to be a regular file is checked
// before any read can block on it, and a file replaced whole appears under its name complete or
// not at all. Failures come back as a Diagnostic naming the file, with the host's errno in it.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace korvel::host {

// Retries `call` (which returns a negative value with errno set on failure) while a signal
// interrupts it.
template <typename Call>
auto retryInterrupted(Call call) -> decltype(call()) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// A file descriptor owned: closed when it goes, unless released.
class HostFile {
public:
    HostFile() = default;
    explicit HostFile(int fd) : fd_(fd) {}
    HostFile(HostFile&& other) noexcept : fd_(other.release()) {}
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    ~HostFile();

    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes now, reporting what the close reports (for a file just written, the last word on it).
    Outcome<Done> close(const std::string& path);

private:
    int fd_ = -1;
};

inline constexpr std::uint64_t ANY_SIZE = std::numeric_limits<std::uint64_t>::max();

// Reads exactly into.size() bytes at `offset`; ending before them is a failure.
Outcome<Done> readWhole(int fd, std::uint64_t offset, std::span<std::uint8_t> into, const std::string& path);
// Writes all of `from` at `offset`; a write that moves nothing is a full disk.
Outcome<Done> writeWhole(int fd, std::uint64_t offset, std::span<const std::uint8_t> from,
                         const std::string& path);
Outcome<Done> syncFile(int fd, const std::string& path);
// Syncs a directory, so that the names made, renamed or removed in it last.
Outcome<Done> syncDirectory(const std::string& directory);

// What a name is when it is not a regular file: "a directory", "a FIFO", "a character device",
// "a block device", "a socket", "a symbolic link"; empty for a regular file.
std::string_view fileKindName(mode_t mode);

// A regular file opened, and its size when opened.
struct RegularFile {
    HostFile file;
    std::uint64_t size = 0;
};

// Opens `path` (flags O_RDONLY or O_RDWR, with O_NOFOLLOW to refuse a symbolic link) only if it
// is a regular file of at most `maxBytes`: checked before anything can block on it (a FIFO's
// open, a device's read), with "FILE: is a directory" and the like. A missing file fails with
// error ENOENT; a name refused for what it is, or for its size, has error 0.
Outcome<RegularFile> openRegularFile(const std::string& path, int flags, std::uint64_t maxBytes = ANY_SIZE);
// The whole of a regular file of at most `maxBytes`, read as text.
Outcome<std::string> readRegularFile(const std::string& path, std::uint64_t maxBytes);

// The names of the temporaries a ReplacementFile leaves when its process is killed between naming
// its file and renaming it: TEMPORARY_PREFIX and six characters.
inline constexpr std::string_view TEMPORARY_PREFIX = ".korvel-";

// A file that takes `path`'s place whole. Until commit() it has no name (or, where the file system
// cannot make unnamed files, a temporary one, removed if it is dropped), so that a failure or a
// kill leaves the old file as it was. It is locked while it lives, so that removeStaleTemporaries
// leaves it alone.
class ReplacementFile {
public:
    // `mode` is the new file's permissions (before the umask).
    static Outcome<ReplacementFile> create(const std::string& path, mode_t mode = 0644);
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ~ReplacementFile();

    int fd() const { return file_.fd(); }
    const std::string& path() const { return path_; }
    Outcome<Done> write(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    Outcome<Done> resize(std::uint64_t bytes);
    // Syncs the data, gives the file `path`'s name (replacing what was there) and syncs the
    // directory. A failure leaves the old file as it was.
    Outcome<Done> commit();

private:
    ReplacementFile(std::string path, HostFile file, std::string temporary)
        : path_(std::move(path)), file_(std::move(file)), temporary_(std::move(temporary)) {}

    std::string path_;
    HostFile file_;
    std::string temporary_;  // empty while the file has no name
    bool committed_ = false;
};

// Replaces `path` whole with `pieces`, one after another, through a ReplacementFile.
Outcome<Done> replaceFileWhole(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> pieces,
                               mode_t mode = 0644);

// A new directory named `prefix` and six characters in `parent`, locked while it lives, so that
// removeStaleDirectories leaves it alone: where a command builds what then takes its place whole.
struct StagingDirectory {
    std::string path;
    HostFile lock;
};
Outcome<StagingDirectory> makeStagingDirectory(const std::string& parent, std::string_view prefix);

// A recogniser of the names `prefix` and six letters or digits, as mkstemp and mkdtemp make them.
std::function<bool(std::string_view)> namedLike(std::string_view prefix);

// Removes, in `directory`, the regular files whose names are `recognised` (by default a
// ReplacementFile's temporaries) and that no living process holds locked: what killed runs left.
// Nothing else: no directory, no symbolic link; a file that cannot be removed is left.
void removeStaleTemporaries(const std::string& directory,
                            const std::function<bool(std::string_view)>& recognised = namedLike(TEMPORARY_PREFIX));
// The same for directories with all they hold: the staging directories of killed commands.
void removeStaleDirectories(const std::string& directory, const std::function<bool(std::string_view)>& recognised);

}  // namespace korvel::host
