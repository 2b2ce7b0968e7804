#include "platform/host/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/host/host_file.h"
#include "platform/pc/disk_format_state.h"

namespace korvel::host {

namespace {

std::string describe(int error) { return std::strerror(error); }

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Moves exactly `length` bytes or reports why not; EINTR is retried, a short transfer is an error.
template <typename Transfer>
bool whole(Transfer transfer, std::size_t length, int& error) {
    while (true) {
        const ssize_t moved = transfer();
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0) {
            error = errno;
            return false;
        }
        if (static_cast<std::size_t>(moved) != length) {
            error = 0;
            return false;
        }
        return true;
    }
}

using korvel::SECTOR_BYTES;
constexpr std::uint64_t PAGE_BYTES = 4096;
// A format's zeros wait until this many have gathered, then go out up to the last multiple of it
// in the file: a page is never written in two parts, so none has to be read first on a cold
// cache, and each write fills aligned folios of this size, which the page cache makes more
// cheaply than small ones or the mixed sizes of writes ending anywhere (a cylinder a call costs
// about a fifth more). Larger pieces are no quicker (those of 2 MiB much slower), and leave folios
// so large that every later track-sized write into them costs more.
constexpr std::uint64_t ZERO_BATCH_BYTES = std::uint64_t{512} << 10;
// Log records go out this many at a time (96 KiB), each batch behind the zeros of its tracks: every
// write that lengthens the log costs much besides its bytes, and a pass's records written 128 at a
// time took two to three times as long.
constexpr std::size_t RECORD_BATCH = 1024;
// The most bytes of a read kept to compare with a write: a whole track of the largest format.
constexpr std::size_t LAST_READ_BYTES = std::size_t{pc::IMAGE_SECTOR_SLOTS} * SECTOR_BYTES;
// A run's end folds a log of at least this many records (and a quarter of the drive's tracks):
// fewer cost a start-up less to apply than the fold costs.
constexpr std::uint32_t LEAST_RECORDS_FOLDED_AT_END = 1024;
// The format log is read at open this many records at a time.
constexpr std::size_t LOG_READ_RECORDS = 512;

// A batch's worth of zeros. Never written, so that each of its pages is the page of zeros the
// kernel shares: it takes none of the process's memory, where a constant would be half a megabyte
// of the program.
std::span<const std::uint8_t> zeroBlock() {
    static std::array<std::uint8_t, ZERO_BATCH_BYTES> zeros{};
    return zeros;
}

bool allZeros(std::span<const std::uint8_t> bytes) {
    const auto zeros = zeroBlock();
    for (; bytes.size() > zeros.size(); bytes = bytes.subspan(zeros.size())) {
        if (std::memcmp(bytes.data(), zeros.data(), zeros.size()) != 0) return false;
    }
    return std::memcmp(bytes.data(), zeros.data(), bytes.size()) == 0;
}

std::string transferProblem(const char* what, std::uint64_t offset, std::size_t length, int error) {
    return std::string(what) + " of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) + ": " +
           (error == 0 ? std::string("short transfer") : describe(error));
}

void unmapBlock(std::uint8_t* base, std::size_t bytes) { ::munmap(base, bytes); }

// The snapshot at `path`, checked, as memory holding its header and then its track records: a
// private mapping of the file, which costs no copy and only the pages the checksum reads, or,
// for a file with holes (which a full file system could not back, ending the process), a copy
// read whole. Nothing, with the problem (or only the errno) if it cannot be had.
std::optional<pc::MemoryBlock> loadSnapshot(const std::string& path, const pc::DiskGeometry& geometry,
                                            std::string& problem, int& error) {
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) {
        error = opened.problem().error;
        if (error == 0) problem = opened.problem().problem;  // not a regular file
        return std::nullopt;
    }
    const int fd = opened->file.release();
    const auto size = static_cast<std::size_t>(opened->size);
    std::array<std::uint8_t, pc::FormatStateHeader::SIZE> bytes{};
    std::optional<pc::MemoryBlock> memory;
    if (size < bytes.size()) {
        problem = "too short to be a format state";
    } else if (whole([&] { return ::pread(fd, bytes.data(), bytes.size(), 0); }, bytes.size(), error) &&
               pc::checkFormatStateHeader(pc::FormatStateHeader::fromBytes(bytes), geometry, size - bytes.size(), problem)) {
        void* map = ::lseek(fd, 0, SEEK_HOLE) >= static_cast<off_t>(size)
                        ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0)
                        : MAP_FAILED;
        if (map != MAP_FAILED) {
            memory.emplace(static_cast<std::uint8_t*>(map), size, unmapBlock);
        } else {
            memory.emplace(size);
            if (!whole([&] { return ::pread(fd, memory->bytes().data(), size, 0); }, size, error)) memory.reset();
        }
    }
    ::close(fd);
    if (memory && !pc::checkFormatStateRecords(pc::FormatStateHeader::fromBytes(bytes),
                                               memory->bytes().subspan(bytes.size()), problem)) {
        memory.reset();
    }
    return memory;
}

// Writes a file whole (`head`, then `body`) and atomically: a temporary beside it, synced, renamed
// over it, the directory synced.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                 int& error) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    iovec pieces[2] = {{const_cast<std::uint8_t*>(head.data()), head.size()},
                       {const_cast<std::uint8_t*>(body.data()), body.size()}};
    const bool written = whole([&] { return ::pwritev(fd, pieces, 2, 0); }, head.size() + body.size(), error);
    const bool synced = written && ::fsync(fd) == 0;
    if (written && !synced) error = errno;
    ::close(fd);
    if (!synced || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (synced) error = errno;
        ::unlink(temporary.c_str());
        return false;
    }
    const int directory = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

// Makes the pages that `tracks` span private and writable in one call, where writing to them one by
// one would take a copy-on-write fault for each page of the mapped snapshot (some 350 for a large
// drive's pass). Only a hint: a kernel without it leaves the faults to come one at a time.
void prepareForWrites(std::span<pc::TrackFormat> tracks) {
    const auto first = reinterpret_cast<std::uintptr_t>(tracks.data()) / PAGE_BYTES * PAGE_BYTES;
    const auto end = reinterpret_cast<std::uintptr_t>(tracks.data() + tracks.size());
    if (end - first <= PAGE_BYTES) return;
#ifdef MADV_POPULATE_WRITE
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

// Applies the log's records from `fd` in order, up to the first one that is not intact; the
// number applied, or nothing and the reason in `error`. The log is read a piece at a time, never
// mapped: a hole read that way on a full file system ends the process (SIGBUS), and the pages of a
// long log would all count in the process's memory.
std::optional<std::uint32_t> replayLogFile(int fd, std::span<pc::TrackFormat> tracks, int& error) {
    std::vector<std::uint8_t> piece(LOG_READ_RECORDS * pc::FormatLogRecord::SIZE);
    std::uint32_t applied = 0;
    for (off_t at = 0;;) {
        ssize_t got = 0;
        do {
            got = ::pread(fd, piece.data(), piece.size(), at);
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        const auto bytes = std::span(piece).first(static_cast<std::size_t>(got));
        const pc::FormatLogScan scan = pc::scanFormatLog(bytes, tracks);
        const auto intact = bytes.first(scan.intact * pc::FormatLogRecord::SIZE);
        if (!scan.changed.empty()) {
            prepareForWrites(scan.changed);
            pc::applyFormatRecords(intact, tracks);
        }
        applied += static_cast<std::uint32_t>(scan.intact);
        if (got == 0 || intact.size() < bytes.size()) return applied;
        at += got;
    }
}

}  // namespace

ImageFile::ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd, pc::MemoryBlock tracks,
                     std::size_t tracksAt)
    : DiskImage(geometry, std::move(tracks), tracksAt),
      path_(std::move(path)),
      imageFd_(imageFd),
      zeroSlots_(std::size_t{geometry.tracks()} * pc::IMAGE_SECTOR_SLOTS, false) {}

ImageFile::~ImageFile() {
    // The program's end has called flush() and reported what failed; an image dropped on the way
    // out of an error keeps what it can. An image only looked at is left exactly as it was.
    try {
        flush();
    } catch (const pc::DiskImageError&) {
    }
    if (logFd_ >= 0) ::close(logFd_);
    ::close(imageFd_);
}

pc::Outcome<std::unique_ptr<ImageFile>> ImageFile::open(const std::string& path, const pc::DiskGeometry& geometry,
                                                        ImageAccess access) {
    const auto fail = [](const std::string& file, std::string what) { return pc::Diagnostic{file, 0, std::move(what)}; };
    const bool readOnly = access == ImageAccess::READ_ONLY;
    // No O_CREAT: a missing image is reported, never made.
    auto opened = openRegularFile(path, readOnly ? O_RDONLY : O_RDWR);
    if (!opened && opened.problem().error == 0) return opened.problem();  // not a regular file
    if (!opened) return fail(path, "cannot open the drive image: " + describe(opened.problem().error));
    const int imageFd = opened->file.release();
    if (opened->size < geometry.imageBytes()) {
        ::close(imageFd);
        return fail(path, "holds " + std::to_string(opened->size) + " bytes, shorter than the " +
                              std::to_string(geometry.imageBytes()) + " its geometry needs");
    }
    if (::flock(imageFd, (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(imageFd);
        return fail(path, "is in use by another program");
    }
    int error = 0;
    const std::string state = statePath(path);
    std::string wrong;
    auto snapshot = loadSnapshot(state, geometry, wrong, error);
    if (!snapshot) {
        ::close(imageFd);
        if (!wrong.empty()) return fail(state, wrong);
        return fail(state, "cannot read the drive's format state: " +
                               (error == 0 ? std::string("short read") : describe(error)));
    }
    std::unique_ptr<ImageFile> image(
        new ImageFile(path, geometry, imageFd, std::move(*snapshot), pc::FormatStateHeader::SIZE));
    // What a stopped run left in the log counts; a record it cut short is written over next.
    auto log = openRegularFile(logPath(path), O_RDONLY);
    if (!log && log.problem().error != ENOENT) return log.problem();
    if (log) {
        const int logFd = log->file.release();
        const auto replayed = replayLogFile(logFd, image->tracks(), error);
        ::close(logFd);
        if (!replayed) return fail(logPath(path), "cannot read: " + describe(error));
        image->logRecords_ = *replayed;
    }
    image->markHoles();
    return image;
}

pc::Outcome<std::unique_ptr<ImageFile>> ImageFile::create(const std::string& path, const pc::DiskGeometry& geometry,
                                                          std::optional<unsigned> factoryInterleave) {
    const auto fail = [](const std::string& file, std::string what) { return pc::Diagnostic{file, 0, std::move(what)}; };
    const int imageFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (imageFd < 0) return fail(path, "cannot create the drive image: " + describe(errno));
    // All zeros without writing them: the file starts sparse.
    if (::ftruncate(imageFd, static_cast<off_t>(geometry.imageBytes())) != 0 || ::flock(imageFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(imageFd);
        ::unlink(path.c_str());
        return fail(path, "cannot size the drive image: " + describe(error));
    }
    // A log left from an image of the same name is not this image's.
    ::unlink(logPath(path).c_str());
    std::unique_ptr<ImageFile> image(new ImageFile(
        path, geometry, imageFd, pc::MemoryBlock(std::size_t{geometry.tracks()} * pc::TrackFormat::SIZE), 0));
    image->markZero(0, geometry.imageBytes(), true);
    try {
        // The snapshot written next holds the maker's format: it needs no log records.
        image->logging_ = false;
        if (factoryInterleave) pc::formatAtFactory(*image, *factoryInterleave);
        image->logging_ = true;
        image->writeSnapshot();
    } catch (const pc::DiskImageError& e) {
        return fail(statePath(path), e.what());
    }
    return image;
}

void ImageFile::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    keepPending();
    lastRead_.clear();
    int error = 0;
    if (!whole([&] { return ::pread(imageFd_, into.data(), into.size(), static_cast<off_t>(offset)); }, into.size(), error)) {
        throw pc::DiskImageError(path_ + ": " + transferProblem("read", offset, into.size(), error));
    }
    // Kept up to a track's worth: what one call of a run reads.
    if (into.size() <= LAST_READ_BYTES) {
        lastRead_.assign(into.begin(), into.end());
        lastReadAt_ = offset;
    }
}

bool ImageFile::asLastRead(std::uint64_t offset, std::span<const std::uint8_t> from) const {
    if (offset < lastReadAt_ || offset - lastReadAt_ > lastRead_.size() ||
        from.size() > lastRead_.size() - (offset - lastReadAt_)) {
        return false;
    }
    return std::memcmp(lastRead_.data() + (offset - lastReadAt_), from.data(), from.size()) == 0;
}

void ImageFile::writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from) {
    int error = 0;
    if (!whole([&] { return ::pwrite(imageFd_, from.data(), from.size(), static_cast<off_t>(offset)); }, from.size(), error)) {
        throw pc::DiskImageError(path_ + ": " + transferProblem("write", offset, from.size(), error));
    }
}

void ImageFile::markHoles() {
    const auto size = static_cast<off_t>(geometry().imageBytes());
    for (off_t hole = ::lseek(imageFd_, 0, SEEK_HOLE); hole >= 0 && hole < size;) {
        const off_t data = ::lseek(imageFd_, hole, SEEK_DATA);
        const off_t end = data < 0 ? size : std::min(data, size);
        // Only whole sector slots inside the hole are known to be zero.
        const auto first = (static_cast<std::uint64_t>(hole) + SECTOR_BYTES - 1) / SECTOR_BYTES * SECTOR_BYTES;
        const auto last = static_cast<std::uint64_t>(end) / SECTOR_BYTES * SECTOR_BYTES;
        if (last > first) markZero(first, last - first, true);
        if (data < 0) break;
        hole = ::lseek(imageFd_, data, SEEK_HOLE);
    }
}

bool ImageFile::knownZero(std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t first = offset / SECTOR_BYTES;
    const std::uint64_t last = (offset + length) / SECTOR_BYTES;
    if (first >= last) return true;
    if (last > zeroSlots_.size()) return false;
    const auto end = zeroSlots_.begin() + static_cast<std::ptrdiff_t>(last);
    return std::find(zeroSlots_.begin() + static_cast<std::ptrdiff_t>(first), end, false) == end;
}

void ImageFile::markZero(std::uint64_t offset, std::uint64_t length, bool zero) {
    // A word of slots at a time: start-up marks every hole of a sparse image.
    const std::uint64_t first = std::min<std::uint64_t>(offset / SECTOR_BYTES, zeroSlots_.size());
    const std::uint64_t last = std::min<std::uint64_t>((offset + length + SECTOR_BYTES - 1) / SECTOR_BYTES, zeroSlots_.size());
    if (first < last) {
        std::fill(zeroSlots_.begin() + static_cast<std::ptrdiff_t>(first), zeroSlots_.begin() + static_cast<std::ptrdiff_t>(last), zero);
    }
}

void ImageFile::zeroData(std::uint64_t offset, std::uint64_t length) {
    lastRead_.clear();
    // From here the formats' log records wait for their zeros, and go out in batches with them.
    batching_ = true;
    // Known zeros (a hole of a sparse image, or zeroed before) need no write: formatting a new
    // image costs no data I/O and keeps it sparse, and later passes write no data at all.
    if (knownZero(offset, length)) return;
    // Zeros go out in order, as one stretch: a range that does not follow on sends what waits.
    if (zerosTo_ != zerosFrom_ && offset != zerosTo_) keepPending();
    if (zerosTo_ == zerosFrom_) zerosFrom_ = zerosTo_ = offset;
    zerosTo_ = offset + length;
    markZero(offset, length, true);
    if (zerosTo_ - zerosFrom_ >= ZERO_BATCH_BYTES) writePending(zerosTo_ / ZERO_BATCH_BYTES * ZERO_BATCH_BYTES, RECORD_BATCH);
}

void ImageFile::writeZeros(std::uint64_t from, std::uint64_t to) {
    // A piece a call, from one block: the kernel copies a piece given in smaller parts more slowly
    // (by about a tenth for parts of 64 KiB).
    const auto zeros = zeroBlock();
    while (from < to) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), to - from));
        int error = 0;
        if (!whole([&] { return ::pwrite(imageFd_, zeros.data(), bytes, static_cast<off_t>(from)); }, bytes, error)) {
            throw pc::DiskImageError(path_ + ": " + transferProblem("write", from, bytes, error));
        }
        from += bytes;
    }
}

void ImageFile::writePending(std::uint64_t zerosUpTo, std::size_t leastRecords) {
    zerosUpTo = std::max(zerosUpTo, zerosFrom_);
    writeZeros(zerosFrom_, zerosUpTo);
    zerosFrom_ = zerosUpTo;
    // A track's record follows its zeros: a kill in between leaves the track's old format.
    std::size_t ready = 0;
    while (ready < pendingRecords_.size() && pendingRecords_[ready].zerosEnd <= zerosUpTo) ++ready;
    if (ready == 0 || ready < leastRecords) return;
    // A full log (four records per track of the drive) is folded into the snapshot before it takes
    // more; a run stopped in the middle of a fold leaves it full.
    if (logRecords_ + ready > logCapacity()) return foldLog();
    appendRecords(std::span(pendingRecords_).first(ready));
    pendingRecords_.erase(pendingRecords_.begin(), pendingRecords_.begin() + static_cast<std::ptrdiff_t>(ready));
}

void ImageFile::foldLog() {
    // The snapshot holds every track as it is now, so every zero a format owes goes out first.
    writeZeros(zerosFrom_, zerosTo_);
    zerosFrom_ = zerosTo_;
    writeSnapshot();
    pendingRecords_.clear();
}

void ImageFile::keepPending() {
    writePending(zerosTo_, 1);
    zerosFrom_ = zerosTo_ = 0;
    batching_ = false;
}

std::uint32_t ImageFile::logCapacity() const { return std::max<std::uint32_t>(4 * geometry().tracks(), 4096); }

void ImageFile::appendRecords(std::span<const PendingRecord> records) {
    // Made or opened only once something is to be logged: an image only looked at writes nothing.
    const std::string path = logPath(path_);
    if (logFd_ < 0) {
        logFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (logFd_ < 0) throw pc::DiskImageError(path + ": cannot open: " + describe(errno));
        // Whatever follows the records replayed at open (a record cut short, a damaged one and
        // any intact ones behind it) goes first: the new records must be the last ones replayed,
        // never followed by older ones that a shorter batch did not write over.
        if (::ftruncate(logFd_, static_cast<off_t>(std::size_t{logRecords_} * pc::FormatLogRecord::SIZE)) != 0) {
            throw pc::DiskImageError(path + ": cannot cut off its damaged end: " + describe(errno));
        }
    }
    recordBytes_.resize(records.size() * pc::FormatLogRecord::SIZE);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto record = pc::FormatLogRecord::of(records[i].track, track(records[i].track));
        std::memcpy(recordBytes_.data() + i * pc::FormatLogRecord::SIZE, record.bytes().data(), pc::FormatLogRecord::SIZE);
    }
    // One write for the batch, behind the records there are: a kill in the middle leaves a prefix
    // of it, the last record cut short failing its checksum, which the next record writes over.
    const auto at = static_cast<off_t>(std::size_t{logRecords_} * pc::FormatLogRecord::SIZE);
    int error = 0;
    if (!whole([&] { return ::pwrite(logFd_, recordBytes_.data(), recordBytes_.size(), at); }, recordBytes_.size(), error)) {
        throw pc::DiskImageError(path + ": cannot write the format log: " +
                                 (error == 0 ? std::string("short write") : describe(error)));
    }
    logRecords_ += static_cast<std::uint32_t>(records.size());
}

void ImageFile::trackChanged(std::uint32_t index) {
    if (!logging_) return;
    // Outside a run of formats a record is written at once.
    pendingRecords_.push_back({index, zerosTo_});
    if (!batching_) return keepPending();
    // Behind known zeros (a second format pass writes no data) the records wait only for each other.
    if (zerosFrom_ == zerosTo_ && pendingRecords_.size() >= RECORD_BATCH) writePending(zerosTo_, RECORD_BATCH);
}

void ImageFile::writeSnapshot() {
    int error = 0;
    // Written from the tracks themselves, with no copy of them.
    const auto header = pc::formatStateHeader(geometry(), tracks());
    if (!replaceFile(statePath(path_), header.bytes(), pc::formatStateRecords(tracks()), error)) {
        throw pc::DiskImageError(statePath(path_) + ": cannot write the format state: " + describe(error));
    }
    // The snapshot holds every logged track now: the log is emptied at once, so no record of
    // before the snapshot can be replayed after it.
    if (logFd_ >= 0) {
        if (::ftruncate(logFd_, 0) != 0) throw pc::DiskImageError(logPath(path_) + ": cannot empty: " + describe(errno));
    } else {
        ::unlink(logPath(path_).c_str());
    }
    logRecords_ = 0;
}

void ImageFile::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    keepPending();
    // Zeros over known zeros change no byte (a test pass writing back a track its format has just
    // zeroed): nothing is written, and the slots stay known.
    if (knownZero(offset, from.size()) && allZeros(from)) return;
    // Nor are the bytes the last read brought, written back where they were.
    if (asLastRead(offset, from)) return;
    lastRead_.clear();
    markZero(offset, from.size(), false);
    writeBytes(offset, from);
}

void ImageFile::flush() {
    keepPending();
    // A run that changed the formats of many tracks (a format at a new interleave) folds the log
    // as it ends: every start-up would otherwise copy most of the snapshot's pages to apply it
    // (some 2 us a page), where the fold is one write of the snapshot (some 3 ms). An image this
    // run did not format is left as it is.
    if (logFd_ >= 0 && logRecords_ >= std::max(geometry().tracks() / 4, LEAST_RECORDS_FOLDED_AT_END)) foldLog();
}

}  // namespace korvel::host
