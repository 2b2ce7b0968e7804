#include "platform/host/format_state_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/host_file.h"
#include "platform/pc/disk_image.h"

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

constexpr std::uint64_t PAGE_BYTES = 4096;
// The format log is read at open this many records at a time.
constexpr std::size_t LOG_READ_RECORDS = 512;

void unmapBlock(std::uint8_t* base, std::size_t bytes) { ::munmap(base, bytes); }

// The snapshot at `path`, checked, as memory holding its header and then its track records: a
// private mapping of the file, which costs no copy and only the pages the checksum reads, or,
// for a file with holes (which a full file system could not back, ending the process), a copy
// read whole. Else what is wrong with it, or why it cannot be read.
Outcome<pc::MemoryBlock> readSnapshot(const std::string& path, const pc::DiskGeometry& geometry) {
    const auto wrong = [&](const Diagnostic& problem) { return Diagnostic{path, 0, problem.problem}; };
    const auto unreadable = [&](int error) {
        return Diagnostic{path, 0, "cannot read the drive's format state: " +
                                        (error == 0 ? std::string("short read") : describe(error)), error};
    };
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return opened.problem().error == 0 ? wrong(opened.problem()) : unreadable(opened.problem().error);
    const int fd = opened->file.fd();  // closed as `opened` goes; a mapping outlives it
    const auto size = static_cast<std::size_t>(opened->size);
    std::array<std::uint8_t, pc::FormatStateHeader::SIZE> bytes{};
    if (size < bytes.size()) return Diagnostic{path, 0, "too short to be a format state"};
    int error = 0;
    if (!whole(retryInterrupted([&] { return ::pread(fd, bytes.data(), bytes.size(), 0); }), bytes.size(), error)) {
        return unreadable(error);
    }
    const auto header = pc::FormatStateHeader::fromBytes(bytes);
    if (const auto checked = pc::checkFormatStateHeader(header, geometry, size - bytes.size()); !checked) {
        return wrong(checked.problem());
    }
    void* map = ::lseek(fd, 0, SEEK_HOLE) >= static_cast<off_t>(size)
                    ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0)
                    : MAP_FAILED;
    std::optional<pc::MemoryBlock> memory;
    if (map != MAP_FAILED) {
        memory.emplace(static_cast<std::uint8_t*>(map), size, unmapBlock);
    } else {
        memory.emplace(size);
        if (!whole(retryInterrupted([&] { return ::pread(fd, memory->bytes().data(), size, 0); }), size, error)) {
            return unreadable(error);
        }
    }
    if (const auto checked = pc::checkFormatStateRecords(header, memory->bytes().subspan(bytes.size())); !checked) {
        return wrong(checked.problem());
    }
    return std::move(*memory);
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

FormatStateFiles::FormatStateFiles(std::string base)
    : statePath_(statePath(base)), logPath_(logPath(base)), directory_(directoryOf(base)) {}

FormatStateFiles::~FormatStateFiles() {
    if (logFd_ >= 0) ::close(logFd_);
}

Outcome<pc::MemoryBlock> FormatStateFiles::loadSnapshot(const pc::DiskGeometry& geometry) const {
    return readSnapshot(statePath_, geometry);
}

Outcome<Done> FormatStateFiles::replayLog(std::span<pc::TrackFormat> tracks) {
    auto log = openRegularFile(logPath_, O_RDONLY);
    if (!log && log.problem().error != ENOENT) return log.problem();
    if (!log) return Done{};
    int error = 0;
    const auto replayed = replayLogFile(log->file.fd(), tracks, error);
    if (!replayed) return Diagnostic{logPath_, 0, "cannot read: " + describe(error)};
    logRecords_ = *replayed;
    return Done{};
}

void FormatStateFiles::removeStaleTemporary() const { ::unlink((statePath_ + ".tmp").c_str()); }

void FormatStateFiles::removeLog() const { ::unlink(logPath_.c_str()); }

std::uint32_t FormatStateFiles::capacity(const pc::DiskGeometry& geometry) {
    return std::max<std::uint32_t>(4 * geometry.tracks(), 4096);
}

int FormatStateFiles::putRecords(const FormatRecordOrder& order, std::size_t count, std::span<const pc::TrackFormat> tracks,
                                 const char*& failedStep) noexcept {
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
            const std::uint32_t index = order.track(done + i);
            const auto record = pc::FormatLogRecord::of(index, tracks[index]);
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

int FormatStateFiles::syncLog() noexcept {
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

void FormatStateFiles::writeSnapshot(const pc::DiskGeometry& geometry, std::span<const pc::TrackFormat> tracks) {
    // Written from the tracks themselves, with no copy of them.
    const auto header = pc::formatStateHeader(geometry, tracks);
    if (const auto replaced = replaceFileWhole(statePath_, {header.bytes(), pc::formatStateRecords(tracks)});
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

}  // namespace korvel::host
