#include "platform/host/driver_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/host/host_file.h"
#include "platform/pc/disk_image.h"

namespace korvel::host {

namespace {

constexpr std::size_t ZERO_BYTES = std::size_t{2} << 20;

void check(const Outcome<Done>& step) {
    if (!step) throw pc::DiskImageError(step.problem().text());
}

}  // namespace

std::span<const std::uint8_t> zeroBytes() {
    // Not const: a constant would be 2 MiB of the program. On a page boundary: a write from it that
    // a kill cuts short (the kernel stops where a page of it is not yet mapped) then ends on a page
    // of the buffer, so at a whole sector of the file, never inside one.
    alignas(4096) static std::array<std::uint8_t, ZERO_BYTES> zeros{};
    return zeros;
}

bool allZero(std::span<const std::uint8_t> bytes) {
    const auto zeros = zeroBytes();
    for (; !bytes.empty(); bytes = bytes.subspan(std::min(bytes.size(), zeros.size()))) {
        if (std::memcmp(bytes.data(), zeros.data(), std::min(bytes.size(), zeros.size())) != 0) return false;
    }
    return true;
}

std::uint64_t DriverFile::bytes() const {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) throw pc::DiskImageError(path_ + ": cannot read: " + std::strerror(errno));
    return static_cast<std::uint64_t>(status.st_size);
}

void DriverFile::readRest(std::uint64_t offset, std::span<std::uint8_t> into, ssize_t got) const {
    if (got < 0 && errno == EINTR) return check(readWhole(fd_, offset, into, path_));
    if (got < 0) throw pc::DiskImageError(path_ + ": cannot read: " + std::strerror(errno));
    if (got == 0) {
        throw pc::DiskImageError(path_ + ": cannot read: it ends at byte " + std::to_string(offset) + " of " +
                                 std::to_string(offset + into.size()));
    }
    const auto done = static_cast<std::size_t>(got);
    check(readWhole(fd_, offset + done, into.subspan(done), path_));
}

void DriverFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> from) const {
    check(writeWhole(fd_, offset, from, path_));
}

void DriverFile::resize(std::uint64_t bytes) const {
    if (retryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(bytes)); }) != 0) {
        throw pc::DiskImageError(path_ + ": cannot write: " + std::strerror(errno));
    }
}

bool DriverFile::holeAt(std::uint64_t offset, std::uint64_t length) const {
    const off_t data = ::lseek(fd_, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) return errno == ENXIO;  // no data from there to the end; any other error: not known
    return static_cast<std::uint64_t>(data) >= offset + length;
}

void DriverFile::sync() const { check(syncFile(fd_, path_)); }

int DriverFile::syncOnStop() const noexcept {
    return retryInterrupted([&] { return ::fdatasync(fd_); }) == 0 ? 0 : errno;
}

}  // namespace korvel::host
