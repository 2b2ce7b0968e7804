/*
 * Keeps a DOS drive's files in memory and can make chosen calls fail on demand. Paths go through
 * upperCaseName to become keys of the file table, and an open handle holds such a key rather than
 * a pointer, so each call looks the file up again. Writes change the stored file at once; the
 * handle keeps the earlier bytes so that a failing close can put them back. A failed write or
 * length change stays with its handle until close reports it.
 */
#include "platform/pc/memory_file_store.h"

#include <algorithm>

#include "platform/pc/dos_path.h"
#include "platform/types.h"

namespace korvel::pc {

MemoryFileStore::MemoryFileStore() { setFreeBytes(std::uint64_t{1} << 20); }

// Replaces a file already stored under the name. The parent directory is not created: it needs its
// own addDirectory before open will find the file.
void MemoryFileStore::addFile(std::string_view path, std::string_view bytes, FileAttribute attribute) {
    files_[upperCaseName(path)] = File{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), attribute == FileAttribute::READ_ONLY};
}

void MemoryFileStore::addDirectory(std::string_view path) { directories_.insert(upperCaseName(path)); }

void MemoryFileStore::setFreeSpace(FreeSpace space) {
    space_ = space;
    // Remembers what the present files take up, so freeSpace can charge only later growth. It has
    // to follow the assignment above, because clustersInUse counts in the cluster size of space_.
    clustersInUseAtSet_ = clustersInUse();
}

void MemoryFileStore::setFreeBytes(std::uint64_t freeBytes) {
    setFreeSpace(freeSpaceOfBytes(freeBytes, std::max<std::uint64_t>(freeBytes, std::uint64_t{10} << 20)));
}

std::uint64_t MemoryFileStore::clustersInUse() const {
    const std::uint64_t clusterBytes = clusterBytesOf(space_);
    if (clusterBytes == 0) return 0;
    std::uint64_t clusters = 0;
    // Each file is rounded up to whole clusters: with clusters of 2048 bytes, 2049 bytes take two
    // and an empty file takes none.
    for (const auto& [name, file] : files_) clusters += (file.bytes.size() + clusterBytes - 1) / clusterBytes;
    return clusters;
}

// A new failure for the same call replaces the earlier one. An nth of 1 fails the next call and 0
// fails none; the last argument matters only for CLOSE.
void MemoryFileStore::failCall(StoreCall call, unsigned nth, std::uint16_t error, ClosingFailure when) {
    failures_[call] = Failure{nth, error, when};
}

std::uint16_t MemoryFileStore::injected(StoreCall call) {
    const auto found = failures_.find(call);
    if (found == failures_.end() || found->second.callsLeft == 0) return 0;
    // Counts down and fails once: with 2 left, the first call passes, the second returns the
    // error, and later ones find 0 and pass.
    return --found->second.callsLeft == 0 ? found->second.error : 0;
}

// Must run before the bytes are altered. Only the first change through a handle takes the copy, so
// it holds the contents from before all of that handle's changes.
void MemoryFileStore::noteChange(OpenFile& handle, const File& file) {
    if (handle.changed) return;
    handle.changed = true;
    handle.before = file.bytes;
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
    if (slash == std::string_view::npos || directories_.contains(std::string(path.substr(0, slash)))) return 0;
    return dos_error::PATH_NOT_FOUND;
}

// Gives nullptr for an unknown handle and also for one whose file has been removed; callers report
// both as an invalid handle. If the name has been created anew, the old handle reaches the new
// file.
MemoryFileStore::File* MemoryFileStore::openedFile(StoreFile file) {
    const auto found = open_.find(file);
    if (found == open_.end()) return nullptr;
    const auto named = files_.find(found->second.path);
    return named == files_.end() ? nullptr : &named->second;
}

StoreOpen MemoryFileStore::open(std::string_view path, bool forWriting) {
    // The injected failure comes before the other checks, so an open that would fail anyway still
    // counts towards it.
    if (const std::uint16_t error = injected(StoreCall::OPEN)) return StoreOpen{error, 0};
    if (const std::uint16_t error = parentError(path)) return StoreOpen{error, 0};
    const std::string name = upperCaseName(path);
    if (directories_.contains(name)) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    const auto found = files_.find(name);
    if (found == files_.end()) return StoreOpen{dos_error::FILE_NOT_FOUND, 0};
    if (forWriting && found->second.readOnly) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    OpenFile handle;
    handle.path = name;
    // Carries the present attribute along, since close writes this value back to the file.
    handle.readOnlyAtClose = found->second.readOnly;
    open_[nextFile_] = std::move(handle);
    return StoreOpen{0, nextFile_++};
}

StoreOpen MemoryFileStore::create(std::string_view path, bool readOnly) {
    if (const std::uint16_t error = injected(StoreCall::CREATE)) return StoreOpen{error, 0};
    if (const std::uint16_t error = parentError(path)) return StoreOpen{error, 0};
    const std::string name = upperCaseName(path);
    if (directories_.contains(name)) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    const auto found = files_.find(name);
    if (found != files_.end() && found->second.readOnly) return StoreOpen{dos_error::ACCESS_DENIED, 0};
    OpenFile handle;
    handle.path = name;
    handle.readOnlyAtClose = readOnly;
    // Marked as changed from the start, so a first write does not save the emptied file as the
    // earlier contents. With no earlier file, before stays empty, which tells close to erase the
    // new one.
    handle.changed = true;
    if (found != files_.end()) handle.before = found->second.bytes;
    // The file stays writable until close applies the requested attribute.
    files_[name] = File{{}, false};
    open_[nextFile_] = std::move(handle);
    return StoreOpen{0, nextFile_++};
}

// Open handles do not prevent removal; their later reads and writes get an invalid handle, but
// they can still be closed.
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

StoreCount MemoryFileStore::read(StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) {
    const File* opened = openedFile(file);
    if (opened == nullptr) return StoreCount{dos_error::INVALID_HANDLE, 0};
    // Tested after the handle, so a call on a bad handle does not use up the countdown.
    if (const std::uint16_t error = injected(StoreCall::READ)) return StoreCount{error, 0};
    // This also keeps the subtraction below from wrapping. In a file of 10 bytes, a read of 4 at
    // position 8 then yields 2.
    if (position >= opened->bytes.size()) return {};
    const std::size_t count = std::min(into.size(), opened->bytes.size() - position);
    std::copy_n(opened->bytes.begin() + position, count, into.begin());
    return StoreCount{0, count};
}

StoreCount MemoryFileStore::write(StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) {
    File* opened = openedFile(file);
    if (opened == nullptr) return StoreCount{dos_error::INVALID_HANDLE, 0};
    OpenFile& handle = open_.at(file);
    // Once a write or length change has failed, the handle refuses both with the same error, and
    // the countdown is left alone.
    if (handle.failed == 0) handle.failed = injected(StoreCall::WRITE);
    if (handle.failed != 0) return StoreCount{handle.failed, 0};
    noteChange(handle, *opened);
    // A write beyond the end fills the gap with zeros: 2 bytes at position 5 of a 3-byte file make
    // it 7 long, with bytes 3 and 4 zero.
    if (opened->bytes.size() < std::size_t{position} + from.size()) opened->bytes.resize(std::size_t{position} + from.size());
    std::copy(from.begin(), from.end(), opened->bytes.begin() + position);
    return StoreCount{0, from.size()};
}

StoreCount MemoryFileStore::length(StoreFile file) {
    const File* opened = openedFile(file);
    if (opened == nullptr) return StoreCount{dos_error::INVALID_HANDLE, 0};
    if (const std::uint16_t error = injected(StoreCall::LENGTH)) return StoreCount{error, 0};
    return StoreCount{0, opened->bytes.size()};
}

std::uint16_t MemoryFileStore::setLength(StoreFile file, std::uint32_t length) {
    File* opened = openedFile(file);
    if (opened == nullptr) return dos_error::INVALID_HANDLE;
    OpenFile& handle = open_.at(file);
    if (handle.failed == 0) handle.failed = injected(StoreCall::SET_LENGTH);
    if (handle.failed != 0) return handle.failed;
    noteChange(handle, *opened);
    opened->bytes.resize(length);
    return 0;
}

std::uint16_t MemoryFileStore::close(StoreFile file) {
    const auto found = open_.find(file);
    if (found == open_.end()) return dos_error::INVALID_HANDLE;
    // The handle is taken out first, so it is gone even when the close reports an error.
    OpenFile handle = std::move(found->second);
    open_.erase(found);
    std::uint16_t error = handle.failed;
    bool changesKept = error == 0;
    // An error left by an earlier write decides the outcome alone: its changes are undone and the
    // CLOSE countdown does not move.
    if (error == 0) {
        const auto due = failures_.find(StoreCall::CLOSE);
        // This choice counts only if the close really fails now; without an error the changes are
        // kept whatever it says.
        changesKept = due == failures_.end() || due->second.when == ClosingFailure::AFTER_CHANGES;
        error = injected(StoreCall::CLOSE);
    }
    const auto named = files_.find(handle.path);
    if (error == 0 || changesKept) {
        if (named != files_.end()) named->second.readOnly = handle.readOnlyAtClose;
        return error;
    }
    // What the handle changed does not last: the file is as it was before.
    if (handle.changed && named != files_.end()) {
        // Saved bytes go back into the file. Without them the handle itself had created the file,
        // so it is erased.
        if (handle.before) {
            named->second.bytes = std::move(*handle.before);
        } else {
            files_.erase(named);
        }
    }
    return error;
}

FreeSpace MemoryFileStore::freeSpace() {
    FreeSpace now = space_;
    // Signed, because removing files can make the growth negative and so raise the free count.
    // With 500 clusters free at the start, growth of 3 leaves 497. The clamp keeps the result
    // within the 16-bit field.
    const std::int64_t grown = static_cast<std::int64_t>(clustersInUse()) - static_cast<std::int64_t>(clustersInUseAtSet_);
    const std::int64_t free = std::clamp<std::int64_t>(std::int64_t{space_.freeClusters} - grown, 0, 0xFFFF);
    now.freeClusters = static_cast<std::uint16_t>(free);
    return now;
}

}  // namespace korvel::pc
