#include "platform/host/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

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
// A zeroing pass keeps the kernel reading between LEAD and PREFETCH tracks ahead of it.
constexpr std::uint64_t PREFETCH_TRACKS = 96;
constexpr std::uint64_t PREFETCH_LEAD_TRACKS = 32;
// The format log is read at open this many records at a time.
constexpr std::size_t LOG_READ_RECORDS = 512;

std::string transferProblem(const char* what, std::uint64_t offset, std::size_t length, int error) {
    return std::string(what) + " of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) + ": " +
           (error == 0 ? std::string("short transfer") : describe(error));
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    bytes.clear();
    std::array<std::uint8_t, 65536> chunk{};
    while (true) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    ::close(fd);
    return true;
}

// Writes a file whole and atomically: a temporary beside it, synced, renamed over it, the
// directory synced.
bool replaceFile(const std::string& path, std::span<const std::uint8_t> bytes, int& error) {
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool written = whole([&] { return ::pwrite(fd, bytes.data(), bytes.size(), 0); }, bytes.size(), error);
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

// Applies the log's records from `fd` in order, up to the first one that is not intact; the
// number applied, or nothing and the reason in `error`. The log is read a piece at a time, so that
// only its records are touched and not the zeros of the room behind them, and never through a
// mapping: a hole read that way on a full file system ends the process (SIGBUS).
std::optional<std::uint32_t> replayLogFile(int fd, std::vector<pc::TrackFormat>& tracks, int& error) {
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
        const std::size_t records = pc::replayFormatLog(std::span(piece).first(static_cast<std::size_t>(got)), tracks);
        applied += static_cast<std::uint32_t>(records);
        if (got == 0 || records * pc::FormatLogRecord::SIZE < static_cast<std::size_t>(got)) return applied;
        at += got;
    }
}

}  // namespace

ImageFile::ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd)
    : DiskImage(geometry),
      path_(std::move(path)),
      imageFd_(imageFd),
      zeroSlots_(std::size_t{geometry.tracks()} * pc::IMAGE_SECTOR_SLOTS, false) {}

ImageFile::~ImageFile() {
    // Everything is already in the log; folding it into the snapshot is tidying, and may fail.
    // An image only looked at is left exactly as it was.
    try {
        flush();
    } catch (const pc::DiskImageError&) {
    }
    if (logMap_ != nullptr) ::munmap(logMap_, logBytes());
    if (logFd_ >= 0) ::close(logFd_);
    ::close(imageFd_);
}

std::unique_ptr<ImageFile> ImageFile::open(const std::string& path, const pc::DiskGeometry& geometry,
                                           pc::Diagnostic& problem) {
    const auto fail = [&](const std::string& file, std::string what) {
        problem = pc::Diagnostic{file, 0, std::move(what)};
        return nullptr;
    };
    // No O_CREAT: a missing image is reported, never made.
    const int imageFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (imageFd < 0) return fail(path, "cannot open the drive image: " + describe(errno));
    struct stat status {};
    if (::fstat(imageFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(imageFd);
        return fail(path, "is not a regular file");
    }
    if (static_cast<std::uint64_t>(status.st_size) < geometry.imageBytes()) {
        ::close(imageFd);
        return fail(path, "holds " + std::to_string(status.st_size) + " bytes, shorter than the " +
                              std::to_string(geometry.imageBytes()) + " its geometry needs");
    }
    if (::flock(imageFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(imageFd);
        return fail(path, "is in use by another program");
    }
    int error = 0;
    std::vector<std::uint8_t> bytes;
    const std::string state = statePath(path);
    if (!readWholeFile(state, bytes, error)) {
        ::close(imageFd);
        return fail(state, "cannot read the drive's format state: " + describe(error));
    }
    std::unique_ptr<ImageFile> image(new ImageFile(path, geometry, imageFd));
    std::string wrong;
    if (!pc::decodeFormatState(bytes, geometry, image->tracks(), wrong)) return fail(state, wrong);
    // What a stopped run left in the log counts; a record it cut short is written over next.
    const int logFd = ::open(logPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (logFd < 0 && errno != ENOENT) return fail(logPath(path), "cannot read: " + describe(errno));
    if (logFd >= 0) {
        const auto replayed = replayLogFile(logFd, image->tracks(), error);
        ::close(logFd);
        if (!replayed) return fail(logPath(path), "cannot read: " + describe(error));
        image->logRecords_ = *replayed;
    }
    image->markHoles();
    return image;
}

std::unique_ptr<ImageFile> ImageFile::create(const std::string& path, const pc::DiskGeometry& geometry,
                                             std::optional<unsigned> factoryInterleave, pc::Diagnostic& problem) {
    const auto fail = [&](const std::string& file, std::string what) {
        problem = pc::Diagnostic{file, 0, std::move(what)};
        return nullptr;
    };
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
    std::unique_ptr<ImageFile> image(new ImageFile(path, geometry, imageFd));
    image->markZero(0, geometry.imageBytes(), true);
    try {
        if (factoryInterleave) pc::formatAtFactory(*image, *factoryInterleave);
        image->writeSnapshot();
    } catch (const pc::DiskImageError& e) {
        return fail(statePath(path), e.what());
    }
    return image;
}

void ImageFile::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    int error = 0;
    if (!whole([&] { return ::pread(imageFd_, into.data(), into.size(), static_cast<off_t>(offset)); }, into.size(), error)) {
        throw pc::DiskImageError(path_ + ": " + transferProblem("read", offset, into.size(), error));
    }
}

void ImageFile::writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from) {
    int error = 0;
    if (!whole([&] { return ::pwrite(imageFd_, from.data(), from.size(), static_cast<off_t>(offset)); }, from.size(), error)) {
        throw pc::DiskImageError(path_ + ": " + transferProblem("write", offset, from.size(), error));
    }
}

void ImageFile::prefetchAhead(std::uint64_t end) {
    // A track ends inside a page, which the kernel must read before a later write can fill it
    // (tracks are 8704 bytes): the pages of the tracks some way ahead are asked for in one call
    // per stretch, so that a pass over a cold image finds them read when it gets there.
    if (end + PREFETCH_LEAD_TRACKS * pc::TRACK_BYTES <= prefetchedTo_) return;
    const std::uint64_t from = std::max(prefetchedTo_, end / PAGE_BYTES * PAGE_BYTES);
    const std::uint64_t to = (end + PREFETCH_TRACKS * pc::TRACK_BYTES) / PAGE_BYTES * PAGE_BYTES;
    ::posix_fadvise(imageFd_, static_cast<off_t>(from), static_cast<off_t>(to - from), POSIX_FADV_WILLNEED);
    prefetchedTo_ = to;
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
    for (std::uint64_t slot = offset / SECTOR_BYTES; slot < (offset + length) / SECTOR_BYTES; ++slot) {
        if (slot >= zeroSlots_.size() || !zeroSlots_[slot]) return false;
    }
    return true;
}

void ImageFile::markZero(std::uint64_t offset, std::uint64_t length, bool zero) {
    for (std::uint64_t slot = offset / SECTOR_BYTES; slot < (offset + length + SECTOR_BYTES - 1) / SECTOR_BYTES; ++slot) {
        if (slot < zeroSlots_.size()) zeroSlots_[slot] = zero;
    }
}

void ImageFile::zeroData(std::uint64_t offset, std::uint64_t length) {
    // Known zeros (a hole of a sparse image, or zeroed before) need no write: formatting a new
    // image costs no data I/O and keeps it sparse, and later passes write no data at all.
    if (knownZero(offset, length)) return;
    changed_ = true;
    prefetchAhead(offset + length);
    static constexpr std::array<std::uint8_t, pc::TRACK_BYTES> ZEROS{};
    while (length > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, ZEROS.size()));
        writeBytes(offset, std::span(ZEROS).first(piece));
        markZero(offset, piece, true);
        offset += piece;
        length -= piece;
    }
}

std::uint32_t ImageFile::logCapacity() const { return std::max<std::uint32_t>(4 * geometry().tracks(), 4096); }

std::size_t ImageFile::logBytes() const { return std::size_t{logCapacity()} * pc::FormatLogRecord::SIZE; }

std::uint8_t* ImageFile::logMap() {
    if (logMap_ != nullptr) return logMap_;
    // Made or opened only once something is to be logged: an image only looked at writes nothing.
    const std::string path = logPath(path_);
    if (logFd_ < 0) logFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (logFd_ < 0) throw pc::DiskImageError(path + ": cannot open: " + describe(errno));
    // The room for every record up to the fold is reserved before it is mapped: a store into a
    // hole the file system cannot back would end the process (SIGBUS) instead of reporting a full
    // disk. Bytes never written read as zeros, which no record's checksum matches.
    int error = 0;
    do {
        error = ::posix_fallocate(logFd_, 0, static_cast<off_t>(logBytes()));
    } while (error == EINTR);
    if (error != 0) throw pc::DiskImageError(path + ": cannot reserve room for the format log: " + describe(error));
    void* map = ::mmap(nullptr, logBytes(), PROT_READ | PROT_WRITE, MAP_SHARED, logFd_, 0);
    if (map == MAP_FAILED) throw pc::DiskImageError(path + ": cannot map: " + describe(errno));
    logMap_ = static_cast<std::uint8_t*>(map);
    return logMap_;
}

void ImageFile::trackChanged(std::uint32_t index) {
    changed_ = true;
    // A full log (four records per track of the drive) is folded into the snapshot before it
    // takes another record; a run stopped in the middle of a fold leaves it full.
    if (logRecords_ >= logCapacity()) writeSnapshot();
    // A store into the shared mapping is in the file at once, without a call per record: a kill
    // signal in the middle of one leaves a record whose checksum fails, and the track as it was.
    const auto record = pc::FormatLogRecord::of(index, track(index));
    std::memcpy(logMap() + std::size_t{logRecords_} * pc::FormatLogRecord::SIZE, record.bytes().data(),
                pc::FormatLogRecord::SIZE);
    ++logRecords_;
}

void ImageFile::writeSnapshot() {
    int error = 0;
    const auto bytes = pc::encodeFormatState(geometry(), tracks());
    if (!replaceFile(statePath(path_), bytes, error)) {
        throw pc::DiskImageError(statePath(path_) + ": cannot write the format state: " + describe(error));
    }
    // The snapshot holds every logged track now: the log is emptied at once (cut to nothing; the
    // next record reserves and maps its room again), so no record of before the snapshot can be
    // replayed after it.
    if (logMap_ != nullptr) {
        ::munmap(logMap_, logBytes());
        logMap_ = nullptr;
    }
    if (logFd_ >= 0) {
        if (::ftruncate(logFd_, 0) != 0) throw pc::DiskImageError(logPath(path_) + ": cannot empty: " + describe(errno));
    } else {
        ::unlink(logPath(path_).c_str());
    }
    logRecords_ = 0;
}

void ImageFile::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    changed_ = true;
    markZero(offset, from.size(), false);
    writeBytes(offset, from);
}

void ImageFile::flush() {
    if (changed_ && logRecords_ > 0) writeSnapshot();
}

}  // namespace korvel::host
