// The file an image driver works in, by descriptor (whoever opened it closes it): the host file
// utility's whole reads and writes at byte offsets, every failure a pc::DiskImageError naming the
// file and the host's reason.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>

namespace korvel::host {

class DriverFile {
public:
    DriverFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int descriptor() const { return fd_; }
    const std::string& path() const { return path_; }
    std::uint64_t bytes() const;
    // Inline, the pread made in the caller: every track a pass reads comes through here, and each
    // call its return goes back through after the system call costs time (measured: 3% of a dt).
    void readAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
        if (into.empty()) return;
        const ssize_t got = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
        if (got != static_cast<ssize_t>(into.size())) readRest(offset, into, got);
    }
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) const;
    // Makes the file `bytes` long; what it gains reads as zeros.
    void resize(std::uint64_t bytes) const;
    // Whether the range lies in a hole of the file (or past its end): it reads as zeros unwritten.
    bool holeAt(std::uint64_t offset, std::uint64_t length) const;
    void sync() const;
    // An fdatasync for a stop signal's handler: no allocation, no exception; 0 or the host's errno.
    int syncOnStop() const noexcept;

private:
    // After a first pread of `into` that moved `got` (or failed): the rest, as readWhole goes on.
    void readRest(std::uint64_t offset, std::span<std::uint8_t> into, ssize_t got) const;

    int fd_;
    std::string path_;
};

// Zeros to write from, as many as a driver writes at once (the kernel's shared page of zeros,
// never written, so it takes no memory).
std::span<const std::uint8_t> zeroBytes();
bool allZero(std::span<const std::uint8_t> bytes);

}  // namespace korvel::host
