#include "platform/host/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/pc/dos_path.h"
#include "platform/types.h"

namespace korvel::host {

namespace {

constexpr unsigned OWNER_WRITE = S_IWUSR;
constexpr unsigned WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;

struct Entry {
    std::string name;
    struct stat status {};
};

// The entry of `directory` whose name is `dosName` without regard to case: an exact match first,
// otherwise the first in sorted order. Symbolic links and other special files are not seen.
std::optional<Entry> matchEntry(const std::string& directory, std::string_view dosName) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return std::nullopt;
    std::optional<Entry> best;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (pc::upperCaseName(name) != dosName) continue;
        Entry candidate{std::string(name), {}};
        if (lstat((directory + "/" + candidate.name).c_str(), &candidate.status) != 0) continue;
        if (!S_ISREG(candidate.status.st_mode) && !S_ISDIR(candidate.status.st_mode)) continue;
        if (name == dosName) {
            best = std::move(candidate);
            break;
        }
        if (!best || candidate.name < best->name) best = std::move(candidate);
    }
    closedir(listing);
    return best;
}

unsigned creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

std::size_t readAt(int fd, std::uint64_t position, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n = pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t writeAt(int fd, std::uint64_t position, std::span<const std::uint8_t> from) {
    std::size_t done = 0;
    while (done < from.size()) {
        const ssize_t n = pwrite(fd, from.data() + done, from.size() - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// A new hidden file beside the one it will replace; -1 when the directory refuses it.
int makeTemporary(const std::string& directory, std::string& path) {
    path = directory + "/.korvel-XXXXXX";
    return mkostemp(path.data(), O_CLOEXEC);
}

void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

HostDirectory::HostDirectory(std::string root) : root_(std::move(root)) {}

HostDirectory::~HostDirectory() {
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (open_[i].inUse) close(static_cast<pc::StoreFile>(i + 1));
    }
}

const std::string& HostDirectory::root() const { return root_; }

void HostDirectory::addStandIn(std::string dosName, std::string hostPath, StandInOpen opens) {
    standIns_.push_back(StandIn{std::move(dosName), std::move(hostPath), opens});
}

std::optional<std::string> HostDirectory::hostFile(std::string_view dosName) const {
    const Found found = find(dosName);
    if (found.error != 0 || !found.exists || found.isDirectory) return std::nullopt;
    return found.hostPath;
}

void HostDirectory::takeStandIn(std::string_view path, Found& found) const {
    if (found.error != 0 || found.exists) return;
    for (const auto& [dosName, hostPath, opens] : standIns_) {
        struct stat status {};
        if (dosName != path || stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        // Opened without following links: the file itself, wherever an installer linked it from.
        char* real = realpath(hostPath.c_str(), nullptr);
        if (real == nullptr) continue;
        found.exists = true;
        found.hostPath = real;
        std::free(real);
        found.mode = status.st_mode & 07777 & ~WRITE_BITS;  // never changed from here
        found.standIn = true;
        found.standInOpensForWriting = opens == StandInOpen::FOR_WRITING_UNCHANGED;
        return;
    }
}

HostDirectory::Found HostDirectory::find(std::string_view path) const {
    Found found;
    found.parent = root_;
    struct stat rootStatus {};
    if (stat(root_.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode)) {
        found.error = dos_error::PATH_NOT_FOUND;
        return found;
    }
    while (true) {
        const std::size_t separator = path.find('\\');
        const std::string_view component = path.substr(0, separator);
        const std::optional<Entry> entry = matchEntry(found.parent, component);
        if (separator == std::string_view::npos) {
            found.exists = entry.has_value();
            found.hostPath = found.parent + "/" + (entry ? entry->name : std::string(component));
            if (entry) {
                found.isDirectory = S_ISDIR(entry->status.st_mode);
                found.mode = entry->status.st_mode & 07777;
            }
            if (found.parent == root_) takeStandIn(component, found);
            return found;
        }
        if (!entry || !S_ISDIR(entry->status.st_mode)) {
            found.error = dos_error::PATH_NOT_FOUND;
            return found;
        }
        found.parent += "/" + entry->name;
        path.remove_prefix(separator + 1);
    }
}

pc::StoreOpen HostDirectory::allocate(OpenFile file) {
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (!open_[i].inUse) {
            file.inUse = true;
            open_[i] = std::move(file);
            return pc::StoreOpen{0, static_cast<pc::StoreFile>(i + 1)};
        }
    }
    ::close(file.fd);
    if (file.replacing) unlink(file.temporary.c_str());
    return pc::StoreOpen{dos_error::TOO_MANY_OPEN_FILES, 0};
}

HostDirectory::OpenFile* HostDirectory::openedFile(pc::StoreFile file) {
    if (file == 0 || file > open_.size() || !open_[file - 1].inUse) return nullptr;
    return &open_[file - 1];
}

pc::StoreOpen HostDirectory::open(std::string_view path, bool forWriting) {
    const Found found = find(path);
    if (found.error != 0) return pc::StoreOpen{found.error, 0};
    if (!found.exists) return pc::StoreOpen{dos_error::FILE_NOT_FOUND, 0};
    if (found.isDirectory) return pc::StoreOpen{dos_error::ACCESS_DENIED, 0};
    if (forWriting && (found.mode & OWNER_WRITE) == 0 && !found.standInOpensForWriting) {
        return pc::StoreOpen{dos_error::ACCESS_DENIED, 0};
    }
    const int fd = ::open(found.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return pc::StoreOpen{errno == ENOENT ? dos_error::FILE_NOT_FOUND : dos_error::ACCESS_DENIED, 0};
    OpenFile file;
    file.fd = fd;
    file.mode = found.mode;
    file.target = found.hostPath;
    file.changesRefused = found.standIn;
    return allocate(std::move(file));
}

std::uint16_t HostDirectory::remove(std::string_view path) {
    const Found found = find(path);
    if (found.error != 0) return found.error;
    if (!found.exists) return dos_error::FILE_NOT_FOUND;
    if (found.isDirectory || (found.mode & OWNER_WRITE) == 0) return dos_error::ACCESS_DENIED;
    return ::unlink(found.hostPath.c_str()) == 0 ? 0 : dos_error::ACCESS_DENIED;
}

pc::StoreOpen HostDirectory::create(std::string_view path, bool readOnly) {
    const Found found = find(path);
    if (found.error != 0) return pc::StoreOpen{found.error, 0};
    if (found.exists && (found.isDirectory || (found.mode & OWNER_WRITE) == 0)) {
        return pc::StoreOpen{dos_error::ACCESS_DENIED, 0};
    }
    OpenFile file;
    file.fd = makeTemporary(found.parent, file.temporary);
    if (file.fd < 0) return pc::StoreOpen{dos_error::ACCESS_DENIED, 0};
    file.replacing = true;
    file.readOnlyAtClose = readOnly;
    file.mode = found.exists ? found.mode : creationMode();
    file.target = found.hostPath;
    return allocate(std::move(file));
}

HostDirectory::Replacing HostDirectory::startReplacing(OpenFile& file) {
    if (file.replacing) return Replacing::STARTED;
    if (file.changesRefused) return Replacing::REFUSED;
    const std::string directory = file.target.substr(0, file.target.rfind('/'));
    std::string temporary;
    const int fd = makeTemporary(directory, temporary);
    // A directory that takes no new file (read-only) refuses the write; a full drive has no room.
    if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? Replacing::NO_ROOM : Replacing::REFUSED;
    // The new file starts as a copy of the old one; the old one stays as it is until the close.
    std::array<std::uint8_t, 65536> chunk{};
    std::uint64_t position = 0;
    while (true) {
        const std::size_t n = readAt(file.fd, position, chunk);
        if (n == 0) break;
        if (writeAt(fd, position, std::span(chunk).first(n)) != n) {
            ::close(fd);
            unlink(temporary.c_str());
            return Replacing::NO_ROOM;
        }
        position += n;
    }
    ::close(file.fd);
    file.fd = fd;
    file.temporary = std::move(temporary);
    file.replacing = true;
    return Replacing::STARTED;
}

std::size_t HostDirectory::read(pc::StoreFile handle, std::uint32_t position, std::span<std::uint8_t> into) {
    OpenFile* file = openedFile(handle);
    return file == nullptr ? 0 : readAt(file->fd, position, into);
}

pc::StoreWrite HostDirectory::write(pc::StoreFile handle, std::uint32_t position, std::span<const std::uint8_t> from) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return {};
    switch (startReplacing(*file)) {
        case Replacing::STARTED: return pc::StoreWrite{0, writeAt(file->fd, position, from)};
        case Replacing::REFUSED: return pc::StoreWrite{dos_error::ACCESS_DENIED, 0};
        case Replacing::NO_ROOM: break;
    }
    return {};
}

std::uint32_t HostDirectory::length(pc::StoreFile handle) {
    OpenFile* file = openedFile(handle);
    struct stat status {};
    if (file == nullptr || fstat(file->fd, &status) != 0) return 0;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), 0xFFFFFFFF));
}

bool HostDirectory::setLength(pc::StoreFile handle, std::uint32_t length) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr || startReplacing(*file) != Replacing::STARTED) return false;
    return ftruncate(file->fd, static_cast<off_t>(length)) == 0;
}

std::uint16_t HostDirectory::close(pc::StoreFile handle) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return dos_error::INVALID_HANDLE;
    OpenFile closing = std::move(*file);
    *file = OpenFile{};
    if (!closing.replacing) {
        ::close(closing.fd);
        return 0;
    }
    // The whole new file reaches the disk before it takes the old one's name.
    const unsigned mode = closing.readOnlyAtClose ? (closing.mode & ~WRITE_BITS) : closing.mode;
    const bool flushed = fsync(closing.fd) == 0 && fchmod(closing.fd, static_cast<mode_t>(mode)) == 0;
    const bool closed = ::close(closing.fd) == 0;
    if (!flushed || !closed || rename(closing.temporary.c_str(), closing.target.c_str()) != 0) {
        unlink(closing.temporary.c_str());
        return dos_error::ACCESS_DENIED;
    }
    syncDirectory(closing.target.substr(0, closing.target.rfind('/')));
    return 0;
}

FreeSpace HostDirectory::freeSpace() {
    struct stat rootStatus {};
    struct statvfs volume {};
    // A directory that has gone away is a drive that does not answer.
    if (stat(root_.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode) || statvfs(root_.c_str(), &volume) != 0) {
        return FreeSpace{};
    }
    const std::uint64_t unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    return pc::freeSpaceOfBytes(std::uint64_t{volume.f_bavail} * unit, std::uint64_t{volume.f_blocks} * unit);
}

}  // namespace korvel::host
