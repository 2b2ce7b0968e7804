// A drive image on the host: the raw CHS data file (pread/pwrite through the page cache, never
// O_DIRECT) and beside it the track format state: FILE.format, a snapshot replaced atomically
// (written to FILE.format.tmp, synced, renamed) when the log is full or a run ends leaving it
// long, and FILE.format-log, to which each changed track is appended, after the zeros its format
// wrote, so that a track comes back from a kill as it was or as it became, never torn. A pass of
// formats gathers its zeros and records into large writes. A write that would change no byte
// (zeros over known zeros, a track written back as it was read) is not made.
// Opening never creates or resizes an image; only create() makes a new one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    // regular files. A READ_ONLY image's writes fail.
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
    // Writes what the last formats still owe: their zeros and their log records, and folds a log
    // this run made long. The program's end calls it, to report a failure; the data needs no sync,
    // for the page cache keeps every write through the program's end or a kill signal.
    void flush();

protected:
    void trackChanged(std::uint32_t index) override;

private:
    // A changed track's log record, to be written once the zeros up to `zerosEnd` are.
    struct PendingRecord {
        std::uint32_t track;
        std::uint64_t zerosEnd;
    };

    // The tracks' states in `tracks`, `tracksAt` bytes in.
    ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd, pc::MemoryBlock tracks,
              std::size_t tracksAt);
    // Records the log holds before it is folded into the snapshot.
    std::uint32_t logCapacity() const;
    void writeSnapshot();
    void writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from);
    void writeZeros(std::uint64_t from, std::uint64_t to);
    // Writes the waiting zeros up to `zerosUpTo`, then the records that waited only for them, if
    // there are at least `leastRecords`.
    void writePending(std::uint64_t zerosUpTo, std::size_t leastRecords);
    // Writes everything that waits, and ends the batch.
    void keepPending();
    void appendRecords(std::span<const PendingRecord> records);
    // Writes the snapshot of every track as it is now, and empties the log.
    void foldLog();
    // Whether every sector slot of a range is known to hold zeros; marks a range as such or not.
    bool knownZero(std::uint64_t offset, std::uint64_t length) const;
    void markZero(std::uint64_t offset, std::uint64_t length, bool zero);
    // Marks the image's holes (ranges never written, which read as zeros) as known zeros.
    void markHoles();
    // Whether `from` is what the last read brought from `offset` on, with nothing written since.
    bool asLastRead(std::uint64_t offset, std::span<const std::uint8_t> from) const;

    std::string path_;
    int imageFd_;
    int logFd_ = -1;                // the log, opened once something is to be logged
    std::uint32_t logRecords_ = 0;  // records in the log since the snapshot
    bool logging_ = true;           // false while create() formats: its snapshot holds everything
    // Per sector slot: zeroed by this program and not written since (a new image is all zeros),
    // so that the second and later format passes of a run write no data at all.
    std::vector<bool> zeroSlots_;
    // A run of formats: zeros of [zerosFrom_, zerosTo_) not written yet, and the records of the
    // tracks formatted meanwhile. A kill loses them together, leaving those tracks as they were.
    bool batching_ = false;
    std::uint64_t zerosFrom_ = 0;
    std::uint64_t zerosTo_ = 0;
    std::vector<PendingRecord> pendingRecords_;
    std::vector<std::uint8_t> recordBytes_;  // a batch of records as written
    // The bytes the last read brought, and where from: a destructive test writes each track back
    // as it read it, which changes no byte, so that write is not made.
    std::uint64_t lastReadAt_ = 0;
    std::vector<std::uint8_t> lastRead_;
};

}  // namespace korvel::host
