#include "platform/host/host_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel::host {

namespace {

Diagnostic failure(const std::string& path, const std::string& what, int error) {
    return Diagnostic{path, 0, what + ": " + std::strerror(error), error};
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A unique name beside `path` for the moment before the rename: `path`'s directory, the prefix
// and six random characters (as mkstemp makes them).
std::string temporaryName(const std::string& path) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint64_t random = 0;
    const int source = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (source < 0 || retryInterrupted([&] { return ::read(source, &random, sizeof random); }) != sizeof random) {
        random = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<std::uintptr_t>(&random);
    }
    if (source >= 0) ::close(source);
    std::string name = directoryOf(path) + "/" + std::string(TEMPORARY_PREFIX);
    for (int i = 0; i < 6; ++i, random /= sizeof LETTERS - 1) name += LETTERS[random % (sizeof LETTERS - 1)];
    return name;
}

// Holds `directory` locked while a temporary in it is made and locked (shared: makers do not
// wait for each other), or while they are looked through for stale ones (LOCK_EX): no temporary
// is ever seen unlocked in between. A living staging directory is held shared too, so that
// temporaries can be made in it.
class DirectoryLock {
public:
    DirectoryLock(const std::string& directory, int operation)
        : fd_(retryInterrupted([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })) {
        if (fd_) retryInterrupted([&] { return ::flock(fd_.fd(), operation); });
    }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    // Let go before the close: a descriptor a failed close left open must not keep it.
    ~DirectoryLock() {
        if (fd_) ::flock(fd_.fd(), LOCK_UN);
    }

private:
    HostFile fd_;
};

}  // namespace

HostFile& HostFile::operator=(HostFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

HostFile::~HostFile() {
    if (fd_ >= 0) ::close(fd_);
}

int HostFile::release() { return std::exchange(fd_, -1); }

Outcome<Done> HostFile::close(const std::string& path) {
    // No retry: after EINTR the descriptor is gone all the same.
    if (::close(release()) != 0) return failure(path, "cannot write", errno);
    return Done{};
}

Outcome<Done> readWhole(int fd, std::uint64_t offset, std::span<std::uint8_t> into, const std::string& path) {
    for (std::size_t done = 0; done < into.size();) {
        const ssize_t got = retryInterrupted(
            [&] { return ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done)); });
        if (got < 0) return failure(path, "cannot read", errno);
        if (got == 0) {
            return Diagnostic{path, 0, "cannot read: it ends at byte " + std::to_string(offset + done) + " of " +
                                           std::to_string(offset + into.size()), EIO};
        }
        done += static_cast<std::size_t>(got);
    }
    return Done{};
}

Outcome<Done> writeWhole(int fd, std::uint64_t offset, std::span<const std::uint8_t> from,
                         const std::string& path) {
    for (std::size_t done = 0; done < from.size();) {
        const ssize_t put = retryInterrupted(
            [&] { return ::pwrite(fd, from.data() + done, from.size() - done, static_cast<off_t>(offset + done)); });
        if (put <= 0) return failure(path, "cannot write", put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
    }
    return Done{};
}

Outcome<Done> syncFile(int fd, const std::string& path) {
    if (retryInterrupted([&] { return ::fsync(fd); }) != 0) return failure(path, "cannot write", errno);
    return Done{};
}

Outcome<Done> syncDirectory(const std::string& directory) {
    HostFile fd(retryInterrupted([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!fd) return failure(directory, "cannot sync the directory", errno);
    // A file system that cannot sync a directory (EINVAL) keeps its names by other means.
    if (retryInterrupted([&] { return ::fsync(fd.fd()); }) != 0 && errno != EINVAL) {
        return failure(directory, "cannot sync the directory", errno);
    }
    return Done{};
}

std::string_view fileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

Outcome<RegularFile> openRegularFile(const std::string& path, int flags, std::uint64_t maxBytes) {
    // O_NONBLOCK: the open of a FIFO with no writer returns at once instead of waiting for one.
    HostFile file(retryInterrupted([&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
    if (!file) {
        const int error = errno;
        struct stat status {};
        // A directory opened for writing, a socket, a symbolic link refused: named as what they are.
        if (::lstat(path.c_str(), &status) == 0 && (error == EISDIR || error == ENXIO || error == ELOOP)) {
            return Diagnostic{path, 0, "is " + std::string(fileKindName(status.st_mode))};
        }
        return failure(path, (flags & O_ACCMODE) == O_RDONLY ? "cannot read" : "cannot open", error);
    }
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) return failure(path, "cannot open", errno);
    if (!S_ISREG(status.st_mode)) return Diagnostic{path, 0, "is " + std::string(fileKindName(status.st_mode))};
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes) {
        return Diagnostic{path, 0, "holds " + std::to_string(size) + " bytes, more than the " +
                                       std::to_string(maxBytes) + " such a file may"};
    }
    const int status_flags = ::fcntl(file.fd(), F_GETFL);
    if (status_flags < 0 || ::fcntl(file.fd(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
        return failure(path, "cannot open", errno);
    }
    return RegularFile{std::move(file), size};
}

Outcome<std::string> readRegularFile(const std::string& path, std::uint64_t maxBytes) {
    const auto opened = KORVEL_TRY(openRegularFile(path, O_RDONLY, maxBytes));
    std::string text(static_cast<std::size_t>(opened.size), '\0');
    KORVEL_TRY(readWhole(opened.file.fd(), 0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), path));
    // A file that grew since fstat is read only up to the bound.
    std::uint8_t more = 0;
    if (retryInterrupted([&] { return ::pread(opened.file.fd(), &more, 1, static_cast<off_t>(text.size())); }) > 0) {
        return Diagnostic{path, 0, "changed while it was read"};
    }
    return text;
}

Outcome<ReplacementFile> ReplacementFile::create(const std::string& path, mode_t mode) {
    const std::string directory = directoryOf(path);
    HostFile file(retryInterrupted([&] { return ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode); }));
    std::string temporary;
    if (!file && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return failure(path, "cannot write in " + directory, errno);
    }
    // Without unnamed files: a named temporary, locked at once.
    const DirectoryLock held(directory, LOCK_SH);
    for (int attempt = 0; !file && attempt < 100; ++attempt) {
        temporary = temporaryName(path);
        file = HostFile(retryInterrupted(
            [&] { return ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); }));
        if (!file && errno != EEXIST) return failure(path, "cannot write in " + directory, errno);
    }
    if (!file) return failure(path, "cannot write in " + directory, EEXIST);
    if (retryInterrupted([&] { return ::flock(file.fd(), LOCK_EX | LOCK_NB); }) != 0) {
        const int error = errno;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        return failure(path, "cannot lock its new file", error);
    }
    return ReplacementFile(path, std::move(file), std::move(temporary));
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      temporary_(std::move(other.temporary_)),
      committed_(other.committed_) {
    other.committed_ = true;
}

ReplacementFile::~ReplacementFile() {
    if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

Outcome<Done> ReplacementFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    return writeWhole(file_.fd(), offset, bytes, path_);
}

Outcome<Done> ReplacementFile::resize(std::uint64_t bytes) {
    if (retryInterrupted([&] { return ::ftruncate(file_.fd(), static_cast<off_t>(bytes)); }) != 0) {
        return failure(path_, "cannot write", errno);
    }
    return Done{};
}

Outcome<Done> ReplacementFile::commit() {
    if (auto synced = syncFile(file_.fd(), path_); !synced) return synced;
    // An unnamed file gets a temporary name first: linkat cannot replace a file, rename can.
    const std::string self = "/proc/self/fd/" + std::to_string(file_.fd());
    for (int attempt = 0; temporary_.empty() && attempt < 100; ++attempt) {
        std::string temporary = temporaryName(path_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporary_ = std::move(temporary);
        } else if (errno != EEXIST) {
            return failure(path_, "cannot name the new file", errno);
        }
    }
    if (temporary_.empty()) return failure(path_, "cannot name the new file", EEXIST);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return failure(path_, "cannot name the new file", errno);
    committed_ = true;
    return syncDirectory(directoryOf(path_));
}

Outcome<Done> replaceFileWhole(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> pieces,
                               mode_t mode) {
    auto file = KORVEL_TRY(ReplacementFile::create(path, mode));
    std::uint64_t at = 0;
    for (const auto piece : pieces) {
        KORVEL_TRY(file.write(at, piece));
        at += piece.size();
    }
    return file.commit();
}

Outcome<StagingDirectory> makeStagingDirectory(const std::string& parent, std::string_view prefix) {
    const DirectoryLock held(parent, LOCK_SH);
    std::string path = parent + "/" + std::string(prefix) + "XXXXXX";
    if (::mkdtemp(path.data()) == nullptr) return failure(parent, "cannot create a directory in it", errno);
    HostFile lock(retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!lock || ::flock(lock.fd(), LOCK_SH | LOCK_NB) != 0) {
        const int error = errno;
        ::rmdir(path.c_str());
        return failure(path, "cannot lock", error);
    }
    return StagingDirectory{std::move(path), std::move(lock)};
}

std::function<bool(std::string_view)> namedLike(std::string_view prefix) {
    return [prefix = std::string(prefix)](std::string_view name) {
        return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    };
}

namespace {

// Removes the entries of `directory` that are `recognised`, of the kind wanted, and held by no one.
void removeStale(const std::string& directory, const std::function<bool(std::string_view)>& recognised,
                 bool directories) {
    std::vector<std::string> stale;
    if (DIR* listing = ::opendir(directory.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != ".." && recognised(name)) stale.emplace_back(name);
        }
        ::closedir(listing);
    }
    // Nothing to remove needs no lock: the lock only keeps a staging directory being made from
    // being taken for a leftover before its maker holds it (an ordinary start finds none).
    if (stale.empty()) return;
    const DirectoryLock held(directory, LOCK_EX);
    for (const std::string& name : stale) {
        const std::string path = directory + "/" + name;
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || (directories ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode))) {
            continue;
        }
        // A living process holds its temporary locked; a lock taken here means its maker is gone.
        HostFile entry(retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
        if (!entry || ::flock(entry.fd(), LOCK_EX | LOCK_NB) != 0) continue;
        std::error_code code;
        if (directories) {
            std::filesystem::remove_all(path, code);
        } else {
            ::unlink(path.c_str());
        }
    }
}

}  // namespace

void removeStaleTemporaries(const std::string& directory, const std::function<bool(std::string_view)>& recognised) {
    removeStale(directory, recognised, false);
}

void removeStaleDirectories(const std::string& directory, const std::function<bool(std::string_view)>& recognised) {
    removeStale(directory, recognised, true);
}

}  // namespace korvel::host
