// One fixed disk's medium: the bytes of its raw CHS image and the low-level format state of each
// track. The controller (FixedDiskBios) knows registers and statuses; the image knows geometry and
// bytes. Backends: MemoryDiskImage for tests, host ImageFile for people.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/pc/disk_geometry.h"
#include "platform/pc/disk_track_format.h"
#include "platform/pc/memory_block.h"

namespace korvel::pc {

// The host could not read or write an image or its format state: nothing of the emulated machine
// can stand in for it, so it ends the run with a message naming the file and the problem.
class DiskImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DiskImage {
public:
    virtual ~DiskImage() = default;

    const DiskGeometry& geometry() const { return geometry_; }

    // Bytes at a byte offset of the raw image, whole sectors; the range lies inside the image.
    virtual void readData(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
    virtual void writeData(std::uint64_t offset, std::span<const std::uint8_t> from) = 0;
    // Writes back bytes that readData has just brought into this very memory, unchanged (a
    // destructive test's write-back): a backend may leave unwritten what its medium still holds.
    virtual void writeBackData(std::uint64_t offset, std::span<const std::uint8_t> from) { writeData(offset, from); }
    // Fills a range with zeros, as a format does to the data fields it lays down.
    virtual void zeroData(std::uint64_t offset, std::uint64_t length) = 0;
    // Makes every change so far last: a persistent backend writes what it held back and syncs it,
    // the format state only after the data its formats wrote.
    virtual void sync() = 0;

    // The format state of a track (the track lies on the drive).
    const TrackFormat& track(std::uint32_t index) const { return tracks_[index]; }
    // Replaces a track's format state; a persistent backend keeps it after the zeros the format
    // wrote, and before it reads or writes data or ends. A state as it was has nothing to keep (a
    // format at the interleave the track already has).
    void setTrack(std::uint32_t index, const TrackFormat& format) {
        if (tracks_[index] != format) storeTrack(index, format);
    }
protected:
    // Every track unformatted.
    explicit DiskImage(DiskGeometry geometry)
        : DiskImage(geometry, MemoryBlock(std::size_t{geometry.tracks()} * TrackFormat::SIZE), 0) {}
    // The tracks' states in a backend's memory, `tracksAt` bytes into it (its file, mapped).
    DiskImage(DiskGeometry geometry, MemoryBlock memory, std::size_t tracksAt)
        : geometry_(geometry), memory_(std::move(memory)), tracks_(memory_.as<TrackFormat>(tracksAt, geometry.tracks())) {}
    // A track's state changes: the backend assigns it (assignTrack) and keeps it.
    virtual void storeTrack(std::uint32_t index, const TrackFormat& format) = 0;
    void assignTrack(std::uint32_t index, const TrackFormat& format) { tracks_[index] = format; }
    // Every track's state, for a backend loading what it kept.
    std::span<TrackFormat> tracks() { return tracks_; }

private:
    DiskGeometry geometry_;
    MemoryBlock memory_;
    std::span<TrackFormat> tracks_;
};

// Formats every track the way a maker does: sectors 1 to the drive's sectors per track at
// `interleave`, all good, the IDs naming their own track.
void formatAtFactory(DiskImage& image, unsigned interleave);

}  // namespace korvel::pc
