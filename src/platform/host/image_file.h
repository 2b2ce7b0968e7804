// A drive image on the host: the raw CHS data file (pread/pwrite through the page cache, never
// O_DIRECT) and beside it the track format state: FILE.format, a snapshot replaced atomically
// (written to FILE.format.tmp, synced, renamed), and FILE.format-log, to which each changed track
// is appended at once, so that neither a quit nor a kill loses a format and nothing is ever torn.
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

class ImageFile : public pc::DiskImage {
public:
    // Opens an existing image of `geometry` and its format state. An image shorter than its
    // geometry, a missing or damaged state, or an image another program has open: nullptr and
    // the file and problem in `problem`.
    static std::unique_ptr<ImageFile> open(const std::string& path, const pc::DiskGeometry& geometry,
                                           pc::Diagnostic& problem);
    // Creates a new image of `geometry` (fails when the file exists): all zeros, every track
    // unformatted, or formatted by the maker at `factoryInterleave`.
    static std::unique_ptr<ImageFile> create(const std::string& path, const pc::DiskGeometry& geometry,
                                             std::optional<unsigned> factoryInterleave, pc::Diagnostic& problem);
    ~ImageFile() override;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    static std::string statePath(const std::string& imagePath) { return imagePath + ".format"; }
    static std::string logPath(const std::string& imagePath) { return imagePath + ".format-log"; }

    // These throw pc::DiskImageError when the host fails or moves fewer bytes than asked.
    void readData(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void writeData(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void zeroData(std::uint64_t offset, std::uint64_t length) override;
    // After a change of format: writes the snapshot and empties the log. The data needs no sync:
    // the page cache keeps every write through the program's end or a kill signal.
    void flush();

protected:
    void trackChanged(std::uint32_t index) override;

private:
    ImageFile(std::string path, const pc::DiskGeometry& geometry, int imageFd);
    // The log, made, given its room and mapped once something is to be logged.
    std::uint8_t* logMap();
    // Records the log holds before it is folded into the snapshot, and their bytes.
    std::uint32_t logCapacity() const;
    std::size_t logBytes() const;
    void writeSnapshot();
    void writeBytes(std::uint64_t offset, std::span<const std::uint8_t> from);
    // Whether every sector slot of a range is known to hold zeros; marks a range as such or not.
    bool knownZero(std::uint64_t offset, std::uint64_t length) const;
    void markZero(std::uint64_t offset, std::uint64_t length, bool zero);
    // Marks the image's holes (ranges never written, which read as zeros) as known zeros.
    void markHoles();
    // Asks the kernel to read the image some way ahead of a zeroing write that ends at `end`.
    void prefetchAhead(std::uint64_t end);

    std::string path_;
    int imageFd_;
    int logFd_ = -1;
    std::uint8_t* logMap_ = nullptr;  // the log file, mapped shared: a record written is in the file
    std::uint32_t logRecords_ = 0;    // records in the log since the snapshot
    bool changed_ = false;          // data or format written since opening
    // Per sector slot: zeroed by this program and not written since (a new image is all zeros),
    // so that the second and later format passes of a run write no data at all.
    std::vector<bool> zeroSlots_;
    std::uint64_t prefetchedTo_ = 0;  // the image is asked for up to here
};

}  // namespace korvel::host
