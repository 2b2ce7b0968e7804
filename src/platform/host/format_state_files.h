// A drive's format state on the host, apart from its data: the snapshot BASE.format (every
// track's state, replaced atomically) and the log BASE.format-log, to which changed tracks' records
// are appended between snapshots. What may be logged when is FormatRecordOrder's rule, kept by the
// image that owns this; here are only the files. The record calls are async-signal-safe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/host/format_record_order.h"
#include "platform/pc/disk_format_state.h"
#include "platform/pc/disk_geometry.h"
#include "platform/outcome.h"
#include "platform/pc/memory_block.h"

namespace korvel::host {

class FormatStateFiles {
public:
    explicit FormatStateFiles(std::string base);
    ~FormatStateFiles();
    FormatStateFiles(const FormatStateFiles&) = delete;
    FormatStateFiles& operator=(const FormatStateFiles&) = delete;

    static std::string statePath(const std::string& base) { return base + ".format"; }
    static std::string logPath(const std::string& base) { return base + ".format-log"; }
    const std::string& logPath() const { return logPath_; }

    // The snapshot, checked, as memory holding its header (FormatStateHeader::SIZE bytes) and then
    // the track records; or the problem, naming the file.
    Outcome<pc::MemoryBlock> loadSnapshot(const pc::DiskGeometry& geometry) const;
    // Applies what the log holds to `tracks`, up to its first record not intact (a run stopped
    // while writing it), which the next record writes over.
    Outcome<Done> replayLog(std::span<pc::TrackFormat> tracks);
    // Removes the snapshot's temporary that builds before this one left when killed (only while
    // the image's lock says no process writes it) and a log that is not this state's (a new one).
    void removeStaleTemporary() const;
    void removeLog() const;

    // Records the log holds before it is folded into a snapshot, for a drive of `geometry`.
    static std::uint32_t capacity(const pc::DiskGeometry& geometry);
    std::uint32_t records() const { return logRecords_; }
    // Replaces the snapshot with every track as it is now and empties the log, lastingly.
    void writeSnapshot(const pc::DiskGeometry& geometry, std::span<const pc::TrackFormat> tracks);
    // Appends the records of the first `count` tracks that `order` holds. Nothing allocated or
    // thrown: the errno of a failure or 0, with the step that failed.
    int putRecords(const FormatRecordOrder& order, std::size_t count, std::span<const pc::TrackFormat> tracks,
                   const char*& failedStep) noexcept;
    // Syncs the log (and its name, once made), if anything is unsynced; the errno or 0.
    int syncLog() noexcept;
    // Whether the log has been opened for writing by this process.
    bool logOpen() const { return logFd_ >= 0; }

    // The records a batch writes at once.
    static constexpr std::size_t RECORD_BATCH = 1024;

private:
    std::string statePath_;
    std::string logPath_;
    std::string directory_;         // where the log is named
    int logFd_ = -1;                // the log, opened once something is to be logged
    std::uint32_t logRecords_ = 0;  // records in the log since the snapshot
    bool logUnsynced_ = false;
    bool logNameUnsynced_ = false;  // the log was opened, maybe made, since its directory's last sync
    // A batch of records as written: held here, so that a signal handler can build one. Left
    // unset, so that its pages cost nothing until a run logs.
    std::array<std::uint8_t, RECORD_BATCH * pc::FormatLogRecord::SIZE> recordBytes_;
};

}  // namespace korvel::host
