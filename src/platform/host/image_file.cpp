#include "platform/host/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include "platform/host/driver_file.h"
#include "platform/host/image_drivers.h"
#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_format_state.h"

namespace korvel::host {

namespace {

std::string describe(int error) { return std::strerror(error); }

using korvel::SECTOR_BYTES;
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
// A run's end folds a log of at least this many records (and a quarter of the drive's tracks):
// fewer cost a start-up less to apply than the fold costs.
constexpr std::uint32_t LEAST_RECORDS_FOLDED_AT_END = 1024;

// The images open in this process, for a stop signal's handler to find: one per drive, and a few
// more for the tools.
std::array<std::atomic<ImageFile*>, 4> openImages{};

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

ImageFile::ImageFile(std::string path, std::string stateBase, const pc::DiskGeometry& geometry, int imageFd,
                     std::unique_ptr<pc::ImageDriver> data, const char* containerName, pc::MemoryBlock tracks,
                     std::size_t tracksAt)
    : DiskImage(geometry, std::move(tracks), tracksAt),
      path_(std::move(path)),
      imageFd_(imageFd),
      data_(std::move(data)),
      containerName_(containerName),
      state_(std::move(stateBase)),
      zeroSlots_(std::size_t{geometry.tracks()} * pc::IMAGE_SECTOR_SLOTS, false) {
    if (const auto* flat = dynamic_cast<const RawImageDriver*>(data_.get())) {
        flatFd_ = flat->file().descriptor();
        flatAt_ = flat->dataOffset();
    }
}

ImageFile::~ImageFile() {
    leave();
    // The program's end has synced and reported what failed; an image dropped on the way out of
    // an error keeps what it can. An image only looked at is left exactly as it was.
    try {
        syncEverything();
    } catch (const pc::DiskImageError&) {
    }
    data_.reset();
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
    // zeros fail, only the records whose zeros were already synced go; so too for a container
    // whose driver cannot zero from a handler.
    std::uint64_t failedAt = 0;
    if (putZerosOnStop(failedAt) == 0) {
        zerosFrom_ = zerosTo_;
        order_.writtenUpTo(zerosTo_, true);
        syncImage();
    }
    const char* failedStep = nullptr;
    const std::size_t lasting = order_.lasting();
    if (lasting > 0 && state_.putRecords(order_, lasting, tracks(), failedStep) == 0) state_.syncLog();
}

Outcome<std::unique_ptr<ImageFile>> ImageFile::open(const std::string& path, const pc::DiskGeometry& geometry,
                                                    ImageAccess access) {
    return openWith(path, path, geometry, access, false, {});
}

Outcome<std::unique_ptr<ImageFile>> ImageFile::openAttached(const std::string& path, const std::string& stateBase,
                                                            const pc::DiskGeometry& geometry, ImageAccess access) {
    return openWith(path, stateBase, geometry, access, true, {});
}

Outcome<std::unique_ptr<ImageFile>> ImageFile::attach(const std::string& path, const std::string& stateBase,
                                                      const pc::DiskGeometry& geometry, std::optional<unsigned> interleave) {
    return openWith(path, stateBase, geometry, ImageAccess::READ_WRITE, true, {true, interleave});
}

Outcome<std::unique_ptr<ImageFile>> ImageFile::openWith(const std::string& path, const std::string& stateBase,
                                                        const pc::DiskGeometry& geometry, ImageAccess access,
                                                        bool byContent, const StateSource& state) {
    const auto fail = [](const std::string& file, std::string what) { return Diagnostic{file, 0, std::move(what)}; };
    const bool readOnly = access == ImageAccess::READ_ONLY;
    // No O_CREAT: a missing image is reported, never made.
    auto opened = openRegularFile(path, readOnly ? O_RDONLY : O_RDWR);
    if (!opened && opened.problem().error == 0) return opened.problem();  // not a regular file
    if (!opened) return fail(path, "cannot open the drive image: " + describe(opened.problem().error));
    if (::flock(opened->file.fd(), (readOnly ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) return fail(path, "is in use by another program");
    // The machine's own image is raw whatever its bytes hold: a drive's last sector may well look
    // like a container's footer.
    const DriverFile file(opened->file.fd(), path);
    std::unique_ptr<pc::ImageDriver> data;
    const char* container = host::containerName(ContainerKind::RAW);
    if (byContent) {
        auto found = ImageByContent::open(file, opened->size);
        if (!found) return found.problem();
        container = host::containerName(found->layout.kind);
        data = std::move(found->driver);
    } else {
    }
    const std::uint64_t dataBytes = data ? data->size() : opened->size;
    if (dataBytes < geometry.imageBytes()) {
        return fail(path, "holds " + std::to_string(dataBytes) + " bytes, shorter than the " +
                              std::to_string(geometry.imageBytes()) + " its geometry needs");
    }
    if (!data) data = std::make_unique<RawImageDriver>(file, 0, geometry.imageBytes());
    if (state.made) {
        // A log left under the same name is not this state's.
        FormatStateFiles(stateBase).removeLog();
        std::unique_ptr<ImageFile> image(new ImageFile(path, stateBase, geometry, opened->file.release(), std::move(data),
                                                       container, pc::MemoryBlock(std::size_t{geometry.tracks()} * pc::TrackFormat::SIZE), 0));
        try {
            image->writeNewState(state.interleave);
        } catch (const pc::DiskImageError& e) {
            return fail(statePath(stateBase), e.what());
        }
        image->markKnownZeros();
        image->enrol();
        return image;
    }
    FormatStateFiles files(stateBase);
    // Builds before this one wrote the snapshot through this name; a kill left it. The image's
    // lock says no process is writing it now.
    if (!readOnly) files.removeStaleTemporary();
    auto snapshot = files.loadSnapshot(geometry);
    if (!snapshot) return snapshot.problem();
    std::unique_ptr<ImageFile> image(new ImageFile(path, stateBase, geometry, opened->file.release(), std::move(data),
                                                   container, std::move(*snapshot), pc::FormatStateHeader::SIZE));
    // What a stopped run left in the log counts; a record it cut short is written over next.
    if (auto replayed = image->state_.replayLog(image->tracks()); !replayed) return replayed.problem();
    image->markKnownZeros();
    image->enrol();
    return image;
}

Outcome<std::unique_ptr<ImageFile>> ImageFile::create(const std::string& path, const pc::DiskGeometry& geometry,
                                                      std::optional<unsigned> factoryInterleave) {
    const auto fail = [](const std::string& file, std::string what) { return Diagnostic{file, 0, std::move(what)}; };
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
    FormatStateFiles(path).removeLog();
    std::unique_ptr<ImageFile> image(new ImageFile(
        path, path, geometry, imageFd, std::make_unique<RawImageDriver>(DriverFile(imageFd, path), 0, geometry.imageBytes()),
        host::containerName(ContainerKind::RAW), pc::MemoryBlock(std::size_t{geometry.tracks()} * pc::TrackFormat::SIZE), 0));
    image->noteUnsynced();  // its size
    image->markZero(0, geometry.imageBytes(), true);
    try {
        image->writeNewState(factoryInterleave);
    } catch (const pc::DiskImageError& e) {
        return fail(statePath(path), e.what());
    }
    image->enrol();
    return image;
}

void ImageFile::readData(std::uint64_t offset, std::span<std::uint8_t> into) {
    const Working working(*this);
    writeHeldZeros();
    // A read that follows on from the last one, in the image and in memory, extends it (the
    // sectors of a track read one by one); any other begins anew.
    const bool followsOn = lastReadInto_ != nullptr && offset == lastReadAt_ + lastReadBytes_ &&
                           into.data() == lastReadInto_ + lastReadBytes_;
    lastReadInto_ = nullptr;
    data_->read(offset, into);
    if (followsOn) {
        lastReadBytes_ += into.size();
    } else {
        lastReadAt_ = offset;
        lastReadBytes_ = into.size();
    }
    lastReadInto_ = into.data() - (offset - lastReadAt_);
}

bool ImageFile::asLastRead(std::uint64_t offset, std::span<const std::uint8_t> from) const {
    return lastReadInto_ != nullptr && offset >= lastReadAt_ && offset - lastReadAt_ <= lastReadBytes_ &&
           from.size() <= lastReadBytes_ - (offset - lastReadAt_) && from.data() == lastReadInto_ + (offset - lastReadAt_);
}

void ImageFile::writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from) {
    noteUnsynced();
    data_->write(offset, from);
}

void ImageFile::markKnownZeros() {
    const std::uint64_t size = geometry().imageBytes();
    if (flatFd_ < 0) {
        // A track at a time: what the container knows (a dynamic VHD: its blocks never allocated).
        const std::uint64_t trackBytes = std::uint64_t{pc::IMAGE_SECTOR_SLOTS} * SECTOR_BYTES;
        for (std::uint64_t at = 0; at < size; at += trackBytes) {
            if (data_->knownZero(at, trackBytes)) markZero(at, trackBytes, true);
        }
        return;
    }
    // The holes of the file (ranges never written, which read as zeros), in one walk.
    const auto end = static_cast<off_t>(flatAt_ + size);
    for (off_t hole = ::lseek(flatFd_, static_cast<off_t>(flatAt_), SEEK_HOLE); hole >= 0 && hole < end;) {
        const off_t data = ::lseek(flatFd_, hole, SEEK_DATA);
        const off_t stop = data < 0 ? end : std::min(data, end);
        // Only whole sector slots inside the hole are known to be zero.
        const std::uint64_t from = static_cast<std::uint64_t>(hole) - flatAt_;
        const auto first = (from + SECTOR_BYTES - 1) / SECTOR_BYTES * SECTOR_BYTES;
        const auto last = (static_cast<std::uint64_t>(stop) - flatAt_) / SECTOR_BYTES * SECTOR_BYTES;
        if (last > first) markZero(first, last - first, true);
        if (data < 0) break;
        hole = ::lseek(flatFd_, data, SEEK_HOLE);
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
    lastReadInto_ = nullptr;
    // From here the formats' zeros wait, and go out in large writes.
    batching_ = true;
    // Known zeros (a hole of a sparse image, or zeroed before) need no write: formatting a new
    // image costs no data I/O and keeps it sparse, and later passes write no data at all.
    if (knownZero(offset, length)) return;
    // Zeros go out in order, as one stretch: a range that does not follow on sends what waits,
    // ending that batch, and begins the next (held zeros outside a batch would never go out).
    if (zerosTo_ != zerosFrom_ && offset != zerosTo_) {
        writeHeldZeros();
        batching_ = true;
    }
    if (zerosTo_ == zerosFrom_) zerosFrom_ = zerosTo_ = offset;
    zerosTo_ = offset + length;
    markZero(offset, length, true);
    if (zerosTo_ - zerosFrom_ >= ZERO_BATCH_BYTES) writeZerosUpTo(zerosTo_ / ZERO_BATCH_BYTES * ZERO_BATCH_BYTES);
}

int ImageFile::putZerosOnStop(std::uint64_t& failedAt) noexcept {
    if (flatFd_ >= 0) return putZeros(zerosFrom_, zerosTo_, failedAt);
    if (zerosFrom_ >= zerosTo_) return 0;
    if (const int error = data_->zeroOnStop(zerosFrom_, zerosTo_ - zerosFrom_); error != 0) return error;
    noteUnsynced();
    return 0;
}

int ImageFile::putZeros(std::uint64_t from, std::uint64_t to, std::uint64_t& failedAt) noexcept {
    // A piece a call, from one block: the kernel copies a piece given in smaller parts more slowly
    // (by about a tenth for parts of 64 KiB).
    const auto zeros = zeroBytes().first(ZERO_BATCH_BYTES);
    while (from < to) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), to - from));
        const ssize_t put = retryInterrupted([&] { return ::pwrite(flatFd_, zeros.data(), bytes, static_cast<off_t>(flatAt_ + from)); });
        if (put <= 0) {
            failedAt = from;
            return put < 0 ? errno : ENOSPC;
        }
        // Their writeback starts now, behind the run's work, so that the sync that makes them last
        // has less to wait for (a pass with its sync a third quicker). A hint: the sync checks.
        ::sync_file_range(flatFd_, static_cast<off_t>(flatAt_ + from), put, SYNC_FILE_RANGE_WRITE);
        noteUnsynced();
        from += static_cast<std::uint64_t>(put);
    }
    return 0;
}

void ImageFile::writeZeros(std::uint64_t from, std::uint64_t to) {
    if (from >= to) return;
    if (flatFd_ < 0) {
        noteUnsynced();
        return data_->zero(from, to - from);
    }
    std::uint64_t failedAt = 0;
    if (const int error = putZeros(from, to, failedAt); error != 0) {
        throw pc::DiskImageError(path_ + ": cannot write zeros at offset " + std::to_string(failedAt) + ": " +
                                 describe(error));
    }
}

void ImageFile::writeZerosUpTo(std::uint64_t zerosUpTo) {
    zerosUpTo = std::max(zerosUpTo, zerosFrom_);
    writeZeros(zerosFrom_, zerosUpTo);
    zerosFrom_ = zerosUpTo;
    order_.writtenUpTo(zerosFrom_);
    keepWhatLasts();
}

void ImageFile::writeHeldZeros() {
    if (!batching_) return;
    writeZeros(zerosFrom_, zerosTo_);
    zerosFrom_ = zerosTo_ = 0;
    batching_ = false;
    order_.writtenUpTo(0, true);
    keepWhatLasts();
}

void ImageFile::noteUnsynced() noexcept {
    if (!order_.dataUnsynced()) unsyncedSince_ = std::chrono::steady_clock::now();
    order_.dataWritten();
}

void ImageFile::keepWhatLasts() {
    if (order_.dataUnsynced() && std::chrono::steady_clock::now() - unsyncedSince_ >= SYNC_INTERVAL) syncData();
    logWhatLasts();
}

void ImageFile::logWhatLasts() {
    if (order_.lasting() >= FormatStateFiles::RECORD_BATCH) logRecords(order_.lasting());
}

int ImageFile::syncImage() noexcept {
    if (!order_.dataUnsynced()) return 0;
    if (const int error = data_->syncOnStop(); error != 0) return error;
    order_.dataSynced();
    return 0;
}

void ImageFile::syncData() {
    if (flatFd_ < 0) {
        if (!order_.dataUnsynced()) return;
        data_->sync();
        order_.dataSynced();
        return;
    }
    if (const int error = syncImage(); error != 0) throw pc::DiskImageError(path_ + ": cannot sync: " + describe(error));
}

void ImageFile::logRecords(std::size_t count) {
    // A full log (four records per track of the drive) is folded into the snapshot before it takes
    // more; a run stopped in the middle of a fold leaves it full.
    if (state_.records() + count > FormatStateFiles::capacity(geometry())) return foldLog();
    const char* failedStep = nullptr;
    if (const int error = state_.putRecords(order_, count, tracks(), failedStep); error != 0) {
        throw pc::DiskImageError(state_.logPath() + ": " + failedStep + ": " + describe(error));
    }
    order_.logged(count);
}

void ImageFile::foldLog() {
    // The snapshot holds every track as it is now, so every zero a format owes goes out and is
    // synced first.
    writeZeros(zerosFrom_, zerosTo_);
    zerosFrom_ = zerosTo_;
    syncData();
    writeSnapshot();
    order_.loggedAll();
}

void ImageFile::storeTrack(std::uint32_t index, const pc::TrackFormat& format) {
    const Working working(*this);
    assignTrack(index, format);
    if (!logging_) return;
    order_.changed(index, zerosTo_);
    order_.writtenUpTo(zerosFrom_);
    logWhatLasts();
}

void ImageFile::writeNewState(std::optional<unsigned> interleave) {
    // The snapshot written next holds the whole format: it needs no log records.
    logging_ = false;
    if (interleave) pc::formatAtFactory(*this, *interleave);
    logging_ = true;
    writeSnapshot();
}

void ImageFile::writeSnapshot() { state_.writeSnapshot(geometry(), tracks()); }

void ImageFile::writeData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    const Working working(*this);
    writeHeldZeros();
    lastReadInto_ = nullptr;
    // Zeros over known zeros change no byte (a test pass writing back a track its format has just
    // zeroed): nothing is written, and the slots stay known.
    if (knownZero(offset, from.size()) && allZero(from)) return;
    markZero(offset, from.size(), false);
    writeBytes(offset, from);
}

void ImageFile::writeBackData(std::uint64_t offset, std::span<const std::uint8_t> from) {
    // The bytes the last read brought, written back from where it put them: the image holds them.
    if (asLastRead(offset, from)) return;
    writeData(offset, from);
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
    const std::size_t logged = state_.records() + order_.waiting();
    if ((state_.logOpen() || order_.waiting() > 0) &&
        logged >= std::max<std::size_t>(geometry().tracks() / 4, LEAST_RECORDS_FOLDED_AT_END)) {
        return foldLog();
    }
    if (order_.waiting() > 0) logRecords(order_.waiting());
    if (const int error = state_.syncLog(); error != 0) {
        throw pc::DiskImageError(state_.logPath() + ": cannot sync: " + describe(error));
    }
}

}  // namespace korvel::host
