#include "platform/host/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/host/host_file.h"
#include "platform/host/stop_signals.h"
#include "platform/pc/disk_format_state.h"

namespace korvel::host {

namespace {

std::string describe(int error) { return std::strerror(error); }

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a transfer moved `length` bytes; if not, why (0 for a short transfer).
bool whole(ssize_t moved, std::size_t length, int& error) {
    if (moved >= 0 && static_cast<std::size_t>(moved) == length) return true;
    error = moved < 0 ? errno : 0;
    return false;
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
// In the middle of a run the data is synced once it has waited this long, so that the records of
// its tracks can be logged: a kill or a power cut loses the formats of about this much of a run. A
// run quicker than that (any run at full speed) syncs only as it ends, which costs least: each sync
// in the middle holds the run until the writeback behind it is done.
constexpr auto SYNC_INTERVAL = std::chrono::seconds(1);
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

// The images open in this process, for a stop signal's handler to find: one per drive, and a few
// more for the tools.
std::array<std::atomic<ImageFile*>, 4> openImages{};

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
    } else if (whole(retryInterrupted([&] { return ::pread(fd, bytes.data(), bytes.size(), 0); }), bytes.size(), error) &&
               pc::checkFormatStateHeader(pc::FormatStateHeader::fromBytes(bytes), geometry, size - bytes.size(), problem)) {
        void* map = ::lseek(fd, 0, SEEK_HOLE) >= static_cast<off_t>(size)
                        ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0)
                        : MAP_FAILED;
        if (map != MAP_FAILED) {
            memory.emplace(static_cast<std::uint8_t*>(map), size, unmapBlock);
        } else {
            memory.emplace(size);
            if (!whole(retryInterrupted([&] { return ::pread(fd, memory->bytes().data(), size, 0); }), size, error)) {
                memory.reset();
            }
        }
    }
    ::close(fd);
    if (memory && !pc::checkFormatStateRecords(pc::FormatStateHeader::fromBytes(bytes),
                                               memory->bytes().subspan(bytes.size()), problem)) {
        memory.reset();
    }
    return memory;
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
        const ssize_t got = retryInterrupted([&] { return ::pread(fd, piece.data(), piece.size(), at); });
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

// Marks the program as working in one of the image's calls, for the length of the call: a stop
// signal meanwhile waits for its end.
class ImageFile::Working {
public:
    explicit Working(ImageFile& image) : image_(image) {
        image_.working_.store(true, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~Working() {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        image_.working_.store(false, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (image_.stopSignal_.load(std::memory_order_relaxed) != 0) image_.finishStop();
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;

private:
    ImageFile& image_;
};

ImageFile::ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd, pc::MemoryBlock tracks,
                     std::size_t tracksAt)
    : DiskImage(geometry, std::move(tracks), tracksAt),
      path_(std::move(path)),
      logPath_(logPath(path_)),
      directory_(directoryOf(path_)),
      imageFd_(imageFd),
      zeroSlots_(std::size_t{geometry.tracks()} * pc::IMAGE_SECTOR_SLOTS, false) {}

ImageFile::~ImageFile() {
    leave();
    // The program's end has synced and reported what failed; an image dropped on the way out of
    // an error keeps what it can. An image only looked at is left exactly as it was.
    try {
        syncEverything();
    } catch (const pc::DiskImageError&) {
    }
    if (logFd_ >= 0) ::close(logFd_);
    ::close(imageFd_);
}

void ImageFile::enrol() {
    for (auto& slot : openImages) {
        ImageFile* empty = nullptr;
        if (slot.compare_exchange_strong(empty, this)) return;
    }
}

void ImageFile::leave() {
    for (auto& slot : openImages) {
        ImageFile* self = this;
        if (slot.compare_exchange_strong(self, nullptr)) return;
    }
}

bool ImageFile::keepWorkOnStopSignal(int signal) noexcept {
    bool marked = false;
    for (auto& slot : openImages) {
        ImageFile* image = slot.load();
        if (image == nullptr) continue;
        if (image->working_.load(std::memory_order_relaxed)) {
            image->stopSignal_.store(signal, std::memory_order_relaxed);
            marked = true;
        } else {
            image->keepOwedWork();
        }
    }
    return marked;
}

void ImageFile::finishStop() noexcept {
    // A second stop signal now waits as well: this is the program's last work.
    working_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    keepOwedWork();
    endByStopSignal(stopSignal_.load(std::memory_order_relaxed));
}

void ImageFile::keepOwedWork() noexcept {
    // The zeros first and synced, then the records they make good, then the log synced. Where the
    // zeros fail, only the records whose zeros were already synced go.
    std::uint64_t failedAt = 0;
    std::size_t lasting = recordsSynced_;
    if (putZeros(zerosFrom_, zerosTo_, failedAt) == 0) {
        zerosFrom_ = zerosTo_;
        if (syncImage() == 0) lasting = pendingRecords_.size();
    }
    const char* failedStep = nullptr;
    if (lasting > 0 && putRecords(lasting, failedStep) == 0) syncLog();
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
    // Builds before this one wrote the snapshot through this name; a kill left it. The image's
    // lock says no process is writing it now.
    if (!readOnly) ::unlink((state + ".tmp").c_str());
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
    image->enrol();
    return image;
}

pc::Outcome<std::unique_ptr<ImageFile>> ImageFile::create(const std::string& path, const pc::DiskGeometry& geometry,
                                                          std::optional<unsigned> factoryInterleave) {
    const auto fail = [](const std::string& file, std::string what) { return pc::Diagnostic{file, 0, std::move(what)}; };
    const int imageFd = retryInterrupted([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644); });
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
    image->noteUnsynced();  // its size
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
    image->enrol();
    return image;
}

void ImageFile::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    const Working working(*this);
    writeHeldZeros();
    lastRead_.clear();
    if (const auto read = readWhole(imageFd_, offset, into, path_); !read) throw pc::DiskImageError(read.problem().text());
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
    noteUnsynced();
    if (const auto written = writeWhole(imageFd_, offset, from, path_); !written) {
        throw pc::DiskImageError(written.problem().text());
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
    const Working working(*this);
    lastRead_.clear();
    // From here the formats' zeros wait, and go out in large writes.
    batching_ = true;
    // Known zeros (a hole of a sparse image, or zeroed before) need no write: formatting a new
    // image costs no data I/O and keeps it sparse, and later passes write no data at all.
    if (knownZero(offset, length)) return;
    // Zeros go out in order, as one stretch: a range that does not follow on sends what waits.
    if (zerosTo_ != zerosFrom_ && offset != zerosTo_) writeHeldZeros();
    if (zerosTo_ == zerosFrom_) zerosFrom_ = zerosTo_ = offset;
    zerosTo_ = offset + length;
    markZero(offset, length, true);
    if (zerosTo_ - zerosFrom_ >= ZERO_BATCH_BYTES) writeZerosUpTo(zerosTo_ / ZERO_BATCH_BYTES * ZERO_BATCH_BYTES);
}

int ImageFile::putZeros(std::uint64_t from, std::uint64_t to, std::uint64_t& failedAt) noexcept {
    // A piece a call, from one block: the kernel copies a piece given in smaller parts more slowly
    // (by about a tenth for parts of 64 KiB).
    const auto zeros = zeroBlock();
    while (from < to) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), to - from));
        const ssize_t put = retryInterrupted([&] { return ::pwrite(imageFd_, zeros.data(), bytes, static_cast<off_t>(from)); });
        if (put <= 0) {
            failedAt = from;
            return put < 0 ? errno : ENOSPC;
        }
        // Their writeback starts now, behind the run's work, so that the sync that makes them last
        // has less to wait for (a pass with its sync a third quicker). A hint: the sync checks.
        ::sync_file_range(imageFd_, static_cast<off_t>(from), put, SYNC_FILE_RANGE_WRITE);
        noteUnsynced();
        from += static_cast<std::uint64_t>(put);
    }
    return 0;
}

void ImageFile::writeZeros(std::uint64_t from, std::uint64_t to) {
    std::uint64_t failedAt = 0;
    if (const int error = putZeros(from, to, failedAt); error != 0) {
        throw pc::DiskImageError(path_ + ": cannot write zeros at offset " + std::to_string(failedAt) + ": " +
                                 describe(error));
    }
}

void ImageFile::noteRecordsZeroed() {
    while (recordsZeroed_ < pendingRecords_.size() && pendingRecords_[recordsZeroed_].zerosEnd <= zerosFrom_) {
        ++recordsZeroed_;
    }
    if (!dataUnsynced_) recordsSynced_ = recordsZeroed_;
}

void ImageFile::writeZerosUpTo(std::uint64_t zerosUpTo) {
    zerosUpTo = std::max(zerosUpTo, zerosFrom_);
    writeZeros(zerosFrom_, zerosUpTo);
    zerosFrom_ = zerosUpTo;
    noteRecordsZeroed();
    keepWhatLasts();
}

void ImageFile::writeHeldZeros() {
    if (!batching_) return;
    writeZeros(zerosFrom_, zerosTo_);
    zerosFrom_ = zerosTo_ = 0;
    batching_ = false;
    recordsZeroed_ = pendingRecords_.size();
    noteRecordsZeroed();
    keepWhatLasts();
}

void ImageFile::noteUnsynced() noexcept {
    if (!dataUnsynced_) unsyncedSince_ = std::chrono::steady_clock::now();
    dataUnsynced_ = true;
}

void ImageFile::keepWhatLasts() {
    if (dataUnsynced_ && std::chrono::steady_clock::now() - unsyncedSince_ >= SYNC_INTERVAL) syncData();
    logWhatLasts();
}

void ImageFile::logWhatLasts() {
    if (recordsSynced_ >= RECORD_BATCH) logRecords(recordsSynced_);
}

int ImageFile::syncImage() noexcept {
    if (!dataUnsynced_) return 0;
    if (retryInterrupted([&] { return ::fdatasync(imageFd_); }) != 0) return errno;
    dataUnsynced_ = false;
    recordsSynced_ = recordsZeroed_;
    return 0;
}

void ImageFile::syncData() {
    if (const int error = syncImage(); error != 0) throw pc::DiskImageError(path_ + ": cannot sync: " + describe(error));
}

int ImageFile::syncLog() noexcept {
    if (!logUnsynced_ || logFd_ < 0) return 0;
    if (retryInterrupted([&] { return ::fdatasync(logFd_); }) != 0) return errno;
    logUnsynced_ = false;
    // A log made by this process is found after a power cut only once its name is synced too.
    if (logNameUnsynced_) {
        const int directory = retryInterrupted([&] { return ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
        if (directory < 0) return errno;
        const bool synced = retryInterrupted([&] { return ::fsync(directory); }) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(directory);
        if (!synced) return error;
        logNameUnsynced_ = false;
    }
    return 0;
}

std::uint32_t ImageFile::logCapacity() const { return std::max<std::uint32_t>(4 * geometry().tracks(), 4096); }

int ImageFile::putRecords(std::size_t count, const char*& failedStep) noexcept {
    // Made or opened only once something is to be logged: an image only looked at writes nothing.
    if (logFd_ < 0) {
        logFd_ = retryInterrupted([&] { return ::open(logPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); });
        if (logFd_ < 0) {
            failedStep = "cannot open";
            return errno;
        }
        logNameUnsynced_ = true;
        // Whatever follows the records replayed at open (a record cut short, a damaged one and
        // any intact ones behind it) goes first: the new records must be the last ones replayed,
        // never followed by older ones that a shorter batch did not write over.
        if (retryInterrupted([&] {
                return ::ftruncate(logFd_, static_cast<off_t>(std::size_t{logRecords_} * pc::FormatLogRecord::SIZE));
            }) != 0) {
            failedStep = "cannot cut off its damaged end";
            return errno;
        }
    }
    for (std::size_t done = 0; done < count;) {
        const std::size_t batch = std::min(count - done, RECORD_BATCH);
        for (std::size_t i = 0; i < batch; ++i) {
            const std::uint32_t index = pendingRecords_[done + i].track;
            const auto record = pc::FormatLogRecord::of(index, track(index));
            std::memcpy(recordBytes_.data() + i * pc::FormatLogRecord::SIZE, record.bytes().data(), pc::FormatLogRecord::SIZE);
        }
        // One write for the batch, behind the records there are: a kill in the middle leaves a
        // prefix of it, the last record cut short failing its checksum, which the next record
        // writes over.
        const std::size_t bytes = batch * pc::FormatLogRecord::SIZE;
        const auto at = static_cast<off_t>(std::size_t{logRecords_} * pc::FormatLogRecord::SIZE);
        logUnsynced_ = true;
        const ssize_t put = retryInterrupted([&] { return ::pwrite(logFd_, recordBytes_.data(), bytes, at); });
        if (put < 0 || static_cast<std::size_t>(put) != bytes) {
            failedStep = "cannot write the format log";
            return put < 0 ? errno : ENOSPC;
        }
        logRecords_ += static_cast<std::uint32_t>(batch);
        done += batch;
    }
    return 0;
}

void ImageFile::logRecords(std::size_t count) {
    // A full log (four records per track of the drive) is folded into the snapshot before it takes
    // more; a run stopped in the middle of a fold leaves it full.
    if (logRecords_ + count > logCapacity()) return foldLog();
    const char* failedStep = nullptr;
    if (const int error = putRecords(count, failedStep); error != 0) {
        throw pc::DiskImageError(logPath_ + ": " + failedStep + ": " + describe(error));
    }
    pendingRecords_.erase(pendingRecords_.begin(), pendingRecords_.begin() + static_cast<std::ptrdiff_t>(count));
    recordsZeroed_ -= count;
    recordsSynced_ -= count;
}

void ImageFile::foldLog() {
    // The snapshot holds every track as it is now, so every zero a format owes goes out and is
    // synced first.
    writeZeros(zerosFrom_, zerosTo_);
    zerosFrom_ = zerosTo_;
    syncData();
    writeSnapshot();
    pendingRecords_.clear();
    recordsZeroed_ = recordsSynced_ = 0;
}

void ImageFile::storeTrack(std::uint32_t index, const pc::TrackFormat& format) {
    const Working working(*this);
    assignTrack(index, format);
    if (!logging_) return;
    pendingRecords_.push_back({index, zerosTo_});
    noteRecordsZeroed();
    logWhatLasts();
}

void ImageFile::writeSnapshot() {
    // Written from the tracks themselves, with no copy of them.
    const auto header = pc::formatStateHeader(geometry(), tracks());
    if (const auto replaced = replaceFileWhole(statePath(path_), {header.bytes(), pc::formatStateRecords(tracks())});
        !replaced) {
        throw pc::DiskImageError(replaced.problem().text());
    }
    // The snapshot holds every logged track now: the log is emptied at once, and lastingly, so
    // that no record of before the snapshot can be replayed after it.
    if (logFd_ >= 0) {
        if (retryInterrupted([&] { return ::ftruncate(logFd_, 0); }) != 0) {
            throw pc::DiskImageError(logPath_ + ": cannot empty: " + describe(errno));
        }
        logUnsynced_ = true;
        if (const int error = syncLog(); error != 0) throw pc::DiskImageError(logPath_ + ": cannot sync: " + describe(error));
    } else if (::unlink(logPath_.c_str()) == 0) {
        if (const auto synced = syncDirectory(directory_); !synced) throw pc::DiskImageError(synced.problem().text());
    }
    logRecords_ = 0;
}

void ImageFile::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    const Working working(*this);
    writeHeldZeros();
    // Zeros over known zeros change no byte (a test pass writing back a track its format has just
    // zeroed): nothing is written, and the slots stay known.
    if (knownZero(offset, from.size()) && allZeros(from)) return;
    // Nor are the bytes the last read brought, written back where they were.
    if (asLastRead(offset, from)) return;
    lastRead_.clear();
    markZero(offset, from.size(), false);
    writeBytes(offset, from);
}

void ImageFile::sync() {
    const Working working(*this);
    syncEverything();
}

void ImageFile::syncEverything() {
    writeHeldZeros();
    syncData();
    // A run that changed the formats of many tracks (a format at a new interleave) folds the log
    // as it ends: every start-up would otherwise copy most of the snapshot's pages to apply it
    // (some 2 us a page), where the fold is one write of the snapshot (some 3 ms). An image this
    // process did not format is left as it is.
    const std::size_t logged = logRecords_ + pendingRecords_.size();
    if ((logFd_ >= 0 || !pendingRecords_.empty()) &&
        logged >= std::max<std::size_t>(geometry().tracks() / 4, LEAST_RECORDS_FOLDED_AT_END)) {
        return foldLog();
    }
    if (!pendingRecords_.empty()) logRecords(pendingRecords_.size());
    if (const int error = syncLog(); error != 0) throw pc::DiskImageError(logPath_ + ": cannot sync: " + describe(error));
}

}  // namespace korvel::host
