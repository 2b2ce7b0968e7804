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

#include "platform/host/host_file.h"
#include "platform/pc/dos_path.h"
#include "platform/types.h"

namespace korvel::host {

namespace {

// Octal 0200: the one bit that decides whether open for writing, create and remove are allowed.
constexpr unsigned OWNER_WRITE = S_IWUSR;
constexpr unsigned WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;

// The DOS error code for a host call that failed for any reason but a missing name.
std::uint16_t dosErrorOf(int error) {
    return error == EMFILE || error == ENFILE ? dos_error::TOO_MANY_OPEN_FILES : dos_error::ACCESS_DENIED;
}

// The same for the host's writes and syncs, where a full volume is the disk that filled up.
std::uint16_t writeErrorOf(int error) {
    return error == ENOSPC || error == EDQUOT ? dos_error::NO_MORE_FILES : dosErrorOf(error);
}

struct Entry {
    std::string name;
    struct stat status {};
};

// An entry looked up, or the host error that stopped the lookup.
struct Lookup {
    int error = 0;
    std::optional<Entry> entry;
};

// The entry of `directory` whose name is `dosName` without regard to case: an exact match first,
// otherwise the first in sorted order. Symbolic links and other special files are not seen.
Lookup matchEntry(const std::string& directory, std::string_view dosName) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return Lookup{errno, std::nullopt};
    Lookup found;
    while (true) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            found.error = errno;  // 0 at the end of the listing
            break;
        }
        const std::string_view name = entry->d_name;
        if (pc::upperCaseName(name) != dosName) continue;
        Entry candidate{std::string(name), {}};
        if (lstat((directory + "/" + candidate.name).c_str(), &candidate.status) != 0) {
            if (errno == ENOENT) continue;  // gone since the listing
            found.error = errno;
            break;
        }
        if (!S_ISREG(candidate.status.st_mode) && !S_ISDIR(candidate.status.st_mode)) continue;
        if (name == dosName) {
            found.entry = std::move(candidate);
            break;
        }
        if (!found.entry || candidate.name < found.entry->name) found.entry = std::move(candidate);
    }
    closedir(listing);
    if (found.error != 0) found.entry.reset();
    return found;
}

// The umask can only be read by setting it, so it is set to 0 and put straight back. A mask of 022
// gives 0666 & ~022 = 0644. Needed because mkostemp makes its file 0600, whatever a new file
// should have.
unsigned creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

}  // namespace

// What runs killed before their close left in the drive's root goes as the drive is opened.
HostDirectory::HostDirectory(std::string root) : root_(std::move(root)) { removeStaleTemporaries(root_); }

// Closing through close() is what puts changed files in place; dropping the descriptors would lose
// their writes and leave the temporaries behind.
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
    if (stat(root_.c_str(), &rootStatus) != 0) {
        // A directory that has gone away is a drive that does not answer.
        found.error = errno == ENOENT || errno == ENOTDIR ? dos_error::PATH_NOT_FOUND : dosErrorOf(errno);
        return found;
    }
    if (!S_ISDIR(rootStatus.st_mode)) {
        found.error = dos_error::PATH_NOT_FOUND;
        return found;
    }
    while (true) {
        const std::size_t separator = path.find('\\');
        const std::string_view component = path.substr(0, separator);
        const Lookup lookup = matchEntry(found.parent, component);
        if (lookup.error != 0) {
            // A directory that cannot be read hides whether the name is there: never "not found".
            // One that has gone is a path that is not there.
            const bool gone = lookup.error == ENOENT || lookup.error == ENOTDIR;
            found.error = gone ? dos_error::PATH_NOT_FOUND : dosErrorOf(lookup.error);
            return found;
        }
        const std::optional<Entry>& entry = lookup.entry;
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
    return pc::StoreOpen{dos_error::TOO_MANY_OPEN_FILES, 0};
}

// Handle 0 is never valid; handle 1 is slot 0. The pointer refers to the table's own slot, so
// changes through it last.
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
    auto opened = openRegularFile(found.hostPath, O_RDONLY | O_NOFOLLOW);
    if (!opened) {
        const int error = opened.problem().error;
        return pc::StoreOpen{error == ENOENT ? dos_error::FILE_NOT_FOUND : dosErrorOf(error), 0};
    }
    OpenFile file;
    file.original = std::move(opened->file);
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
    if (::unlink(found.hostPath.c_str()) == 0) return 0;
    return errno == ENOENT ? dos_error::FILE_NOT_FOUND : dosErrorOf(errno);
}

pc::StoreOpen HostDirectory::create(std::string_view path, bool readOnly) {
    const Found found = find(path);
    if (found.error != 0) return pc::StoreOpen{found.error, 0};
    if (found.exists && (found.isDirectory || (found.mode & OWNER_WRITE) == 0)) {
        return pc::StoreOpen{dos_error::ACCESS_DENIED, 0};
    }
    auto replacement = ReplacementFile::create(found.hostPath);
    if (!replacement) return pc::StoreOpen{dosErrorOf(replacement.problem().error), 0};
    OpenFile file;
    file.replacement = std::make_unique<ReplacementFile>(std::move(*replacement));
    file.readOnlyAtClose = readOnly;
    file.mode = found.exists ? found.mode : creationMode();
    file.target = found.hostPath;
    return allocate(std::move(file));
}

int HostDirectory::OpenFile::fd() const { return replacement ? replacement->fd() : original.fd(); }

std::uint16_t HostDirectory::fail(OpenFile& file, int error) {
    file.replacement.reset();
    file.original = HostFile{};
    file.failed = writeErrorOf(error);
    return file.failed;
}

int HostDirectory::startReplacing(OpenFile& file) {
    if (file.replacement) return 0;
    auto replacement = ReplacementFile::create(file.target);
    if (!replacement) return replacement.problem().error;
    // The new file starts as a whole copy of the old one, which stays as it is until the close.
    struct stat status {};
    if (fstat(file.original.fd(), &status) != 0) return errno;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::array<std::uint8_t, 65536> chunk{};
    for (std::uint64_t position = 0; position < size; position += chunk.size()) {
        const auto piece = std::span(chunk).first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - position)));
        if (auto read = readWhole(file.original.fd(), position, piece, file.target); !read) return read.problem().error;
        if (auto written = replacement->write(position, piece); !written) return written.problem().error;
    }
    file.original = HostFile{};
    file.replacement = std::make_unique<ReplacementFile>(std::move(*replacement));
    return 0;
}

pc::StoreCount HostDirectory::length(pc::StoreFile handle) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return pc::StoreCount{dos_error::INVALID_HANDLE, 0};
    if (file->failed != 0) return pc::StoreCount{file->failed, 0};
    struct stat status {};
    if (fstat(file->fd(), &status) != 0) return pc::StoreCount{dosErrorOf(errno), 0};
    return pc::StoreCount{0, static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), 0xFFFFFFFF))};
}

pc::StoreCount HostDirectory::read(pc::StoreFile handle, std::uint32_t position, std::span<std::uint8_t> into) {
    const pc::StoreCount size = length(handle);
    if (!size.ok()) return size;
    const std::size_t count = position < size.count ? std::min<std::size_t>(into.size(), size.count - position) : 0;
    const OpenFile& file = *openedFile(handle);
    if (auto read = readWhole(file.fd(), position, into.first(count), file.target); !read) {
        return pc::StoreCount{dosErrorOf(read.problem().error), 0};
    }
    return pc::StoreCount{0, count};
}

pc::StoreCount HostDirectory::write(pc::StoreFile handle, std::uint32_t position, std::span<const std::uint8_t> from) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return pc::StoreCount{dos_error::INVALID_HANDLE, 0};
    if (file->failed != 0) return pc::StoreCount{file->failed, 0};
    if (file->changesRefused) return pc::StoreCount{dos_error::ACCESS_DENIED, 0};
    int error = startReplacing(*file);
    if (error == 0) {
        if (auto written = file->replacement->write(position, from); written) return pc::StoreCount{0, from.size()};
        else error = written.problem().error;
    }
    // The new copy goes and the file keeps its old bytes. A full volume is a full DOS disk: the
    // write moves nothing, and the close will say it failed.
    if (fail(*file, error) == dos_error::NO_MORE_FILES) return pc::StoreCount{0, 0};
    return pc::StoreCount{file->failed, 0};
}

std::uint16_t HostDirectory::setLength(pc::StoreFile handle, std::uint32_t length) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return dos_error::INVALID_HANDLE;
    if (file->failed != 0) return file->failed;
    if (file->changesRefused) return dos_error::ACCESS_DENIED;
    int error = startReplacing(*file);
    if (error == 0) {
        if (auto resized = file->replacement->resize(length); resized) return 0;
        else error = resized.problem().error;
    }
    return fail(*file, error);
}

std::uint16_t HostDirectory::close(pc::StoreFile handle) {
    OpenFile* file = openedFile(handle);
    if (file == nullptr) return dos_error::INVALID_HANDLE;
    OpenFile closing = std::move(*file);
    *file = OpenFile{};
    if (!closing.replacement) return closing.failed;
    // The whole new file reaches the disk before it takes the old one's name; until then a
    // failure leaves the old file as it was. A name that cannot be synced may still be lost.
    const unsigned mode = closing.readOnlyAtClose ? (closing.mode & ~WRITE_BITS) : closing.mode;
    if (retryInterrupted([&] { return fchmod(closing.fd(), static_cast<mode_t>(mode)); }) != 0) return writeErrorOf(errno);
    if (auto committed = closing.replacement->commit(); !committed) return writeErrorOf(committed.problem().error);
    return 0;
}

FreeSpace HostDirectory::freeSpace() {
    struct stat rootStatus {};
    struct statvfs volume {};
    // A directory that has gone away is a drive that does not answer.
    if (stat(root_.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode) || statvfs(root_.c_str(), &volume) != 0) {
        return FreeSpace{};
    }
    // statvfs counts blocks in f_frsize units, with f_bsize as the fallback when that is zero:
    // 1000 blocks of 4096 are 4096000 bytes. f_bavail leaves out the blocks reserved for
    // privileged users.
    const std::uint64_t unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    return pc::freeSpaceOfBytes(std::uint64_t{volume.f_bavail} * unit, std::uint64_t{volume.f_blocks} * unit);
}

}  // namespace korvel::host
