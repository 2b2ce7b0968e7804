// A drive image on the host: the raw CHS data file (pread/pwrite through the page cache, never
// O_DIRECT) and beside it the track format state: FILE.format, a snapshot replaced atomically
// when the log is full or a run ends leaving it long, and FILE.format-log, to which each changed
// track is appended once the zeros its format wrote are synced, so that a track comes back from a
// kill or a power cut as it was or as it became, never torn. A pass of formats gathers its zeros
// into large writes, and its records until a sync: about every second of a long run, and at the
// end of each run (sync). A write that would change no byte (zeros over known zeros, a track written back as it was
// read) is not made. A signal that asks the process to stop has the work owed written and synced
// first (keepWorkOnStopSignal). Opening never creates or resizes an image; only create() makes one.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/disk_format_state.h"
#include "platform/pc/disk_image.h"
#include "platform/pc/machine_diagnostic.h"

namespace korvel::host {

// How an image is opened: to run on it (locked for this process alone), or only to be looked at
// (read-only, sharing its lock with other lookers, so that it works on a read-only directory).
enum class ImageAccess { READ_WRITE, READ_ONLY };

class ImageFile : public pc::DiskImage {
public:
    // Opens an existing image of `geometry` and its format state. An image shorter than its
    // geometry, a missing or damaged state, or an image another program has open for writing (or,
    // for READ_WRITE, at all): the file and the problem. The image, its state and its log must be
    // regular files. A READ_ONLY image's writes fail. Opened READ_WRITE, a snapshot's temporary
    // that an older build's killed run left is removed.
    static pc::Outcome<std::unique_ptr<ImageFile>> open(const std::string& path, const pc::DiskGeometry& geometry,
                                                        ImageAccess access = ImageAccess::READ_WRITE);
    // Creates a new image of `geometry` (fails when the file exists): all zeros, every track
    // unformatted, or formatted by the maker at `factoryInterleave`.
    static pc::Outcome<std::unique_ptr<ImageFile>> create(const std::string& path, const pc::DiskGeometry& geometry,
                                                          std::optional<unsigned> factoryInterleave);
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    static std::string statePath(const std::string& imagePath) { return imagePath + ".format"; }
    static std::string logPath(const std::string& imagePath) { return imagePath + ".format-log"; }

    // These throw pc::DiskImageError when the host fails or moves fewer bytes than asked.
    void readData(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void writeData(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void zeroData(std::uint64_t offset, std::uint64_t length) override;
    // Writes the zeros held back and syncs the data, then writes the formats' records and syncs the
    // log, or folds a log this process made long into the snapshot. A run's end calls it through
    // the fixed-disk service, and the program's end, to report a failure.
    void sync() override;

    // For the handler of a signal that asks the process to stop, before the process ends by it:
    // each open image the program is not working in writes and syncs what it owes, in the order
    // above, with async-signal-safe calls alone; one it is working in is marked instead, and does
    // the same as that call returns, then ends the process by the signal (endByStopSignal). True
    // when one was marked: the handler then returns.
    static bool keepWorkOnStopSignal(int signal) noexcept;

protected:
    void storeTrack(std::uint32_t index, const pc::TrackFormat& format) override;

private:
    class Working;
    // A changed track's log record, to be written once the zeros up to `zerosEnd` are.
    struct PendingRecord {
        std::uint32_t track;
        std::uint64_t zerosEnd;
    };

    // The tracks' states in `tracks`, `tracksAt` bytes in.
    ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd, pc::MemoryBlock tracks,
              std::size_t tracksAt);
    // Where a stop signal can find it, and no longer.
    void enrol();
    void leave();
    // Records the log holds before it is folded into the snapshot.
    std::uint32_t logCapacity() const;
    void writeSnapshot();
    void writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from);
    void writeZeros(std::uint64_t from, std::uint64_t to);
    // Writes the waiting zeros up to `zerosUpTo`, then what may follow them.
    void writeZerosUpTo(std::uint64_t zerosUpTo);
    // Writes every zero that waits, and ends the batch.
    void writeHeldZeros();
    // Notes the records whose zeros are written, and those whose zeros are synced.
    void noteRecordsZeroed();
    // In the middle of a run: syncs the data once it has waited long, then logs a batch of records
    // whose zeros are synced (logWhatLasts alone: with no look at the clock, for each track).
    void keepWhatLasts();
    void logWhatLasts();
    void noteUnsynced() noexcept;
    void syncData();
    // Logs the first `count` records that wait (or folds a log they would fill).
    void logRecords(std::size_t count);
    // Writes the snapshot of every track as it is now, and empties the log.
    void foldLog();
    void syncEverything();
    // The stop signal's work, in a handler or as the call it waited for returns; then the end.
    void keepOwedWork() noexcept;
    [[noreturn]] void finishStop() noexcept;
    // The calls under the two above: nothing allocated, nothing thrown; the errno of a failure, or
    // 0. `failedAt` is where a zero write failed.
    int putZeros(std::uint64_t from, std::uint64_t to, std::uint64_t& failedAt) noexcept;
    int putRecords(std::size_t count, const char*& failedStep) noexcept;
    int syncImage() noexcept;
    int syncLog() noexcept;
    // Whether every sector slot of a range is known to hold zeros; marks a range as such or not.
    bool knownZero(std::uint64_t offset, std::uint64_t length) const;
    void markZero(std::uint64_t offset, std::uint64_t length, bool zero);
    // Marks the image's holes (ranges never written, which read as zeros) as known zeros.
    void markHoles();
    // Whether `from` is what the last read brought from `offset` on, with nothing written since.
    bool asLastRead(std::uint64_t offset, std::span<const std::uint8_t> from) const;

    std::string path_;
    std::string logPath_;
    std::string directory_;  // the image's directory, where the log is named
    int imageFd_;
    int logFd_ = -1;                // the log, opened once something is to be logged
    std::uint32_t logRecords_ = 0;  // records in the log since the snapshot
    bool logging_ = true;           // false while create() formats: its snapshot holds everything
    // Per sector slot: zeroed by this program and not written since (a new image is all zeros),
    // so that the second and later format passes of a run write no data at all.
    std::vector<bool> zeroSlots_;
    // A run of formats: zeros of [zerosFrom_, zerosTo_) not written yet. The records of the tracks
    // formatted wait in `pendingRecords_`: the first `recordsZeroed_` for a sync of their zeros, the
    // first `recordsSynced_` for nothing. A kill loses what waits, leaving those tracks as they
    // were (or zeroed, where their zeros went out).
    bool batching_ = false;
    std::uint64_t zerosFrom_ = 0;
    std::uint64_t zerosTo_ = 0;
    std::vector<PendingRecord> pendingRecords_;
    std::size_t recordsZeroed_ = 0;
    std::size_t recordsSynced_ = 0;
    // Whether the data (its size, when new) needs a sync, and since when.
    bool dataUnsynced_ = false;
    std::chrono::steady_clock::time_point unsyncedSince_;
    bool logUnsynced_ = false;
    bool logNameUnsynced_ = false;  // the log was opened, maybe made, since its directory's last sync
    // The bytes the last read brought, and where from: a destructive test writes each track back
    // as it read it, which changes no byte, so that write is not made.
    std::uint64_t lastReadAt_ = 0;
    std::vector<std::uint8_t> lastRead_;
    // Set while the program works in one of this image's calls, where its state may be half
    // changed; the stop signal that came meanwhile.
    std::atomic<bool> working_{false};
    std::atomic<int> stopSignal_{0};
    // A batch of records as written: held here, so that a signal handler can build one. Left
    // unset, so that its pages cost nothing until a run logs.
    static constexpr std::size_t RECORD_BATCH = 1024;
    std::array<std::uint8_t, RECORD_BATCH * pc::FormatLogRecord::SIZE> recordBytes_;
};

}  // namespace korvel::host
