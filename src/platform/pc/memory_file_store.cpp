/*
 * Keeps files as byte vectors in a map keyed by upper-case path, beside a set of directory names.
 * open and create hand out a number that open_ ties to a path, and the calls that take the number
 * look the file up by that path each time. Free space is not adjusted as files change: freeSpace
 * works it out on request from the clusters in use now and the count saved when the space was last
 * set.
 */
#include "platform/pc/memory_file_store.h"

#include <algorithm>

#include "platform/pc/dos_path.h"
#include "platform/types.h"

namespace korvel::pc {

MemoryFileStore::MemoryFileStore() { setFreeBytes(std::uint64_t{1} << 20); }

void MemoryFileStore::addFile(std::string_view path, std::string_view bytes, FileAttribute attribute) {
    files_[upperCaseName(path)] = File{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), attribute == FileAttribute::READ_ONLY};
}

void MemoryFileStore::addDirectory(std::string_view path) { directories_.insert(upperCaseName(path)); }

void MemoryFileStore::setFreeSpace(FreeSpace space) {
    space_ = space;
    // space_ has to be assigned first, because clustersInUse divides by its cluster size. Files
    // already present are in this count, so they take nothing from the space just set.
    clustersInUseAtSet_ = clustersInUse();
}

void MemoryFileStore::setFreeBytes(std::uint64_t freeBytes) {
    // The second figure is at least 10 MiB and never below the free bytes: 1 MiB free passes 1 MiB
    // and 10 MiB, 20 MiB free passes 20 MiB twice.
    setFreeSpace(freeSpaceOfBytes(freeBytes, std::max<std::uint64_t>(freeBytes, std::uint64_t{10} << 20)));
}

std::uint64_t MemoryFileStore::clustersInUse() const {
    const std::uint64_t clusterBytes = clusterBytesOf(space_);
    if (clusterBytes == 0) return 0;
    std::uint64_t clusters = 0;
    // Each file rounds up to whole clusters: with 2048-byte clusters, 1 byte takes one, 2049 bytes
    // take two and an empty file takes none.
    for (const auto& [name, file] : files_) clusters += (file.bytes.size() + clusterBytes - 1) / clusterBytes;
    return clusters;
}

bool MemoryFileStore::exists(std::string_view path) const { return files_.contains(upperCaseName(path)); }

bool MemoryFileStore::readOnly(std::string_view path) const {
    const auto found = files_.find(upperCaseName(path));
    return found != files_.end() && found->second.readOnly;
}

std::optional<std::string> MemoryFileStore::text(std::string_view path) const {
    const auto found = files_.find(upperCaseName(path));
    if (found == files_.end()) return std::nullopt;
    return std::string(found->second.bytes.begin(), found->second.bytes.end());
}

std::vector<std::string> MemoryFileStore::fileNames() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) names.push_back(name);
    return names;
}

std::size_t MemoryFileStore::openCount() const { return open_.size(); }

std::uint16_t MemoryFileStore::parentError(std::string_view path) const {
    const std::size_t slash = path.rfind('\\');
    // A path without a backslash needs no directory. Otherwise everything before the last
    // backslash must be in the set as one name: "A\B\C.TXT" needs "A\B", and "A" alone does not
    // satisfy it.
    if (slash == std::string_view::npos || directories_.contains(std::string(path.substr(0, slash)))) return 0;
    return dos_error::PATH_NOT_FOUND;
}

// Null when the number is not open or when its path no longer names a file. As the link is the
// path, a file created again under the same name is what an older number then reaches.
MemoryFileStore::File* MemoryFileStore::openedFile(StoreFile file) {
    const auto found = open_.find(file);
    if (found == open_.end()) return nullptr;
    const auto named = files_.find(found->second.path);
    return named == files_.end() ? nullptr : &named->second;
}

StoreOpen MemoryFileStore::open(std::string_view path, bool forWriting) {
    if (const std::uint16_t error = parentError(path)) return StoreOpen{error, 0};
    const std::string name = upperCaseName(path);
    if (directories_.contains(name)) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    const auto found = files_.find(name);
    if (found == files_.end()) return StoreOpen{dos_error::FILE_NOT_FOUND, 0};
    if (forWriting && found->second.readOnly) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    // The present flag is carried along so that close, which writes it back, leaves it as it was.
    open_[nextFile_] = OpenFile{name, found->second.readOnly};
    return StoreOpen{0, nextFile_++};
}

StoreOpen MemoryFileStore::create(std::string_view path, bool readOnly) {
    if (const std::uint16_t error = parentError(path)) return StoreOpen{error, 0};
    const std::string name = upperCaseName(path);
    if (directories_.contains(name)) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    const auto found = files_.find(name);
    if (found != files_.end() && found->second.readOnly) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    // An existing file is emptied here. The requested read-only state waits in the open entry
    // until close, so until then the file can still be opened for writing.
    files_[name] = File{{}, false};
    open_[nextFile_] = OpenFile{name, readOnly};
    return StoreOpen{0, nextFile_++};
}

std::uint16_t MemoryFileStore::remove(std::string_view path) {
    if (const std::uint16_t error = parentError(path)) return error;
    const std::string name = upperCaseName(path);
    if (directories_.contains(name)) return dos_error::ACCESS_DENIED;
    const auto found = files_.find(name);
    if (found == files_.end()) return dos_error::FILE_NOT_FOUND;
    if (found->second.readOnly) return dos_error::ACCESS_DENIED;
    files_.erase(found);
    return 0;
}

std::size_t MemoryFileStore::read(StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) {
    const File* opened = openedFile(file);
    // Stopping at or past the end also keeps the subtraction below from wrapping. In a 10-byte
    // file, a read of 4 at position 8 gives 2 bytes.
    if (opened == nullptr || position >= opened->bytes.size()) return 0;
    const std::size_t count = std::min(into.size(), opened->bytes.size() - position);
    std::copy_n(opened->bytes.begin() + position, count, into.begin());
    return count;
}

StoreWrite MemoryFileStore::write(StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) {
    File* opened = openedFile(file);
    if (opened == nullptr) return {};
    // Writing past the end grows the file, and resize fills the gap with zeros: 3 bytes at
    // position 10 of a 4-byte file make it 13 long, with bytes 4 to 9 zero.
    if (opened->bytes.size() < std::size_t{position} + from.size()) opened->bytes.resize(std::size_t{position} + from.size());
    std::copy(from.begin(), from.end(), opened->bytes.begin() + position);
    return StoreWrite{0, from.size()};
}

std::uint32_t MemoryFileStore::length(StoreFile file) {
    const File* opened = openedFile(file);
    return opened == nullptr ? 0 : static_cast<std::uint32_t>(opened->bytes.size());
}

bool MemoryFileStore::setLength(StoreFile file, std::uint32_t length) {
    File* opened = openedFile(file);
    if (opened == nullptr) return false;
    opened->bytes.resize(length);
    return true;
}

std::uint16_t MemoryFileStore::close(StoreFile file) {
    const auto found = open_.find(file);
    if (found == open_.end()) return dos_error::INVALID_HANDLE;
    const auto named = files_.find(found->second.path);
    // The file may have been removed while open; the number is then still closed without an error.
    if (named != files_.end()) named->second.readOnly = found->second.readOnlyAtClose;
    open_.erase(found);
    return 0;
}

FreeSpace MemoryFileStore::freeSpace() {
    FreeSpace now = space_;
    const std::int64_t grown = static_cast<std::int64_t>(clustersInUse()) - static_cast<std::int64_t>(clustersInUseAtSet_);
    // The difference is signed because files can shrink as well as grow. With 100 clusters free
    // and 5 in use when set, 8 in use now gives 97 and 2 in use gives 103; the clamp keeps the
    // result within 16 bits.
    const std::int64_t free = std::clamp<std::int64_t>(std::int64_t{space_.freeClusters} - grown, 0, 0xFFFF);
    now.freeClusters = static_cast<std::uint16_t>(free);
    return now;
}

}  // namespace korvel::pc
