// A drive image on the host: its CHS data through the driver of the file's container (the
// machine's own image is a raw file; a file attached in place is whatever its bytes say), through
// the page cache, never O_DIRECT; and apart from it the track format state (FormatStateFiles): a
// snapshot replaced atomically when the log is full or a run ends leaving it long, and a log to
// which each changed track is appended once the zeros its format wrote are synced
// (FormatRecordOrder), so that a track comes back from a kill or a power cut as it was or as it
// became, never torn, in every container. A pass of formats gathers its zeros into large writes,
// and its records until a sync: about every second of a long run, and at the end of each run
// (sync). A write that would change no byte (zeros over known zeros, a track written back from the
// memory it was read into, with nothing written there since) is not made. A signal that asks the process to stop has the work owed written and synced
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

#include "platform/host/format_record_order.h"
#include "platform/host/format_state_files.h"
#include "platform/pc/disk_format_state.h"
#include "platform/pc/disk_image.h"
#include "platform/pc/image_driver.h"
#include "platform/outcome.h"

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
    static Outcome<std::unique_ptr<ImageFile>> open(const std::string& path, const pc::DiskGeometry& geometry,
                                                    ImageAccess access = ImageAccess::READ_WRITE);
    // The same for a file attached where it stands: its container found by its bytes (any a
    // driver reads), its format state at `stateBase` (statePath, logPath) instead of beside it.
    static Outcome<std::unique_ptr<ImageFile>> openAttached(const std::string& path, const std::string& stateBase,
                                                            const pc::DiskGeometry& geometry,
                                                            ImageAccess access = ImageAccess::READ_WRITE);
    // Makes the format state at `stateBase` of an existing image file being attached (its data
    // untouched): every track unformatted, or formatted at `interleave`. Opened as openAttached.
    static Outcome<std::unique_ptr<ImageFile>> attach(const std::string& path, const std::string& stateBase,
                                                      const pc::DiskGeometry& geometry, std::optional<unsigned> interleave);
    // Creates a new image of `geometry` (fails when the file exists): all zeros, every track
    // unformatted, or formatted by the maker at `factoryInterleave`.
    static Outcome<std::unique_ptr<ImageFile>> create(const std::string& path, const pc::DiskGeometry& geometry,
                                                      std::optional<unsigned> factoryInterleave);
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    static std::string statePath(const std::string& base) { return FormatStateFiles::statePath(base); }
    static std::string logPath(const std::string& base) { return FormatStateFiles::logPath(base); }
    // What the data's container is called ("raw image", "dynamic VHD").
    const char* containerName() const { return containerName_; }
    // The data as its container holds it, for a copy of the whole drive (export); it bypasses
    // what this image holds back, so only an image no run works on is read through it.
    pc::ImageDriver& data() { return *data_; }

    // These throw pc::DiskImageError when the host fails or moves fewer bytes than asked.
    void readData(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void writeData(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void writeBackData(std::uint64_t offset, std::span<const std::uint8_t> from) override;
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

    // The tracks' states in `tracks`, `tracksAt` bytes in; the data in `data`, open on `imageFd`.
    ImageFile(std::string path, std::string stateBase, const pc::DiskGeometry& geometry, int imageFd,
              std::unique_ptr<pc::ImageDriver> data, const char* containerName, pc::MemoryBlock tracks, std::size_t tracksAt);
    // Where openWith finds the format state: in its files, or made new (attach).
    struct StateSource {
        bool made = false;
        std::optional<unsigned> interleave;  // of a state made new; none: unformatted
    };
    static Outcome<std::unique_ptr<ImageFile>> openWith(const std::string& path, const std::string& stateBase,
                                                        const pc::DiskGeometry& geometry, ImageAccess access,
                                                        bool byContent, const StateSource& state);
    // Where a stop signal can find it, and no longer.
    void enrol();
    void leave();
    void writeSnapshot();
    // A state of its own for a new image or an attached file: every track formatted at
    // `interleave` (or none), written as the snapshot.
    void writeNewState(std::optional<unsigned> interleave);
    void writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from);
    void writeZeros(std::uint64_t from, std::uint64_t to);
    // Writes the waiting zeros up to `zerosUpTo`, then what may follow them.
    void writeZerosUpTo(std::uint64_t zerosUpTo);
    // Writes every zero that waits, and ends the batch.
    void writeHeldZeros();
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
    // 0. putZeros for data lying flat in the file (a raw, fixed VHD or HDI image), `failedAt`
    // where a zero write failed; putZerosOnStop the zeros held back, through the driver where they
    // do not lie flat; syncImage the data of either.
    int putZeros(std::uint64_t from, std::uint64_t to, std::uint64_t& failedAt) noexcept;
    int putZerosOnStop(std::uint64_t& failedAt) noexcept;
    int syncImage() noexcept;
    // Whether every sector slot of a range is known to hold zeros; marks a range as such or not.
    bool knownZero(std::uint64_t offset, std::uint64_t length) const;
    void markZero(std::uint64_t offset, std::uint64_t length, bool zero);
    // Marks the ranges the container knows to read as zeros (holes, blocks never allocated).
    void markKnownZeros();
    // Whether `from` is the memory the last reads brought the bytes from `offset` on into, with
    // nothing written or zeroed since: what it holds, the image holds.
    bool asLastRead(std::uint64_t offset, std::span<const std::uint8_t> from) const;

    std::string path_;
    int imageFd_;
    std::unique_ptr<pc::ImageDriver> data_;
    const char* containerName_;
    // Data lying in one stretch of the file from `flatAt_` (-1: another layout): zeros and syncs
    // then go straight to the file, which a stop signal's handler can do too.
    int flatFd_ = -1;
    std::uint64_t flatAt_ = 0;
    FormatStateFiles state_;
    FormatRecordOrder order_;
    bool logging_ = true;  // false while create() formats: its snapshot holds everything
    // Per sector slot: zeroed by this program and not written since (a new image is all zeros),
    // so that the second and later format passes of a run write no data at all.
    std::vector<bool> zeroSlots_;
    // A run of formats: zeros of [zerosFrom_, zerosTo_) not written yet; the records of the tracks
    // formatted wait in `order_`. A kill loses what waits, leaving those tracks as they were (or
    // zeroed, where their zeros went out).
    bool batching_ = false;
    std::uint64_t zerosFrom_ = 0;
    std::uint64_t zerosTo_ = 0;
    // Since when the data (its size, when new) has needed a sync.
    std::chrono::steady_clock::time_point unsyncedSince_;
    // Where the last reads (one, or several following on in the image and in memory) brought bytes
    // from, and the memory they went to: a destructive test writes each track back from there,
    // which changes no byte, so that write is not made. Nothing of the bytes is copied or compared.
    std::uint64_t lastReadAt_ = 0;
    std::size_t lastReadBytes_ = 0;
    const std::uint8_t* lastReadInto_ = nullptr;
    // Set while the program works in one of this image's calls, where its state may be half
    // changed; the stop signal that came meanwhile.
    std::atomic<bool> working_{false};
    std::atomic<int> stopSignal_{0};
};

}  // namespace korvel::host
