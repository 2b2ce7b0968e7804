// One DOS drive's directory as the emulated DOS sees it. Paths reach a store already reduced by
// the DOS path rules: components separated by '\', each an upper-case 8.3 name, no drive letter,
// no leading '\', no "." or "..". Lookups match names without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos.h"

namespace korvel::pc {

// A file the store has open, as the store numbers it.
using StoreFile = std::uint16_t;

// A store file, or the DOS error code that says why there is none.
struct StoreOpen {
    std::uint16_t error = 0;  // 0: `file` is open
    StoreFile file = 0;

    constexpr bool ok() const { return error == 0; }
};

// A byte count (moved by a read or a write, or a file's length), or the DOS error code that says
// why there is none.
struct StoreCount {
    std::uint16_t error = 0;  // 0: `count` holds
    std::size_t count = 0;

    constexpr bool ok() const { return error == 0; }
};

class FileStore {
public:
    virtual ~FileStore() = default;

    // A host failure is never taken for a harmless answer: a lookup or open that fails for any
    // reason but "no such file" gives its own error (4 too many open files, 5 otherwise), never 2.

    // An existing file: error 2 when it is missing, 3 when a directory on the way is, 5 when it is
    // a directory or read-only and `forWriting` is set.
    virtual StoreOpen open(std::string_view path, bool forWriting) = 0;
    // A new, empty file, replacing one of the same name; error 3 when a directory on the way is
    // missing, 5 when the name is a directory or a read-only file, or when the name could not be
    // looked up. `readOnly` marks the file read-only once it is closed; the handle returned still
    // writes.
    virtual StoreOpen create(std::string_view path, bool readOnly) = 0;
    // Removes a file that is not open: error 2 when it is missing, 3 when a directory on the way
    // is, 5 when it is a directory or read-only; 0 when it is gone.
    virtual std::uint16_t remove(std::string_view path) = 0;

    // Bytes moved: fewer than asked only at the end of the file; an error when the host fails.
    virtual StoreCount read(StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) = 0;
    // Bytes moved: fewer than asked when the drive is full; an error when the file cannot be
    // written (a host directory that refuses the new copy a write makes, a failing host).
    virtual StoreCount write(StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) = 0;
    virtual StoreCount length(StoreFile file) = 0;
    // Cuts or extends (with zeros) the file to `length`; the DOS error code (0 when it worked).
    virtual std::uint16_t setLength(StoreFile file, std::uint32_t length) = 0;
    // Makes everything written lasting; the DOS error code (0 when it worked). A file whose new
    // bytes could not all be made lasting keeps its old bytes, and the close says so. One whose
    // new bytes took its name, but whose name could not be made lasting, holds them and the close
    // fails all the same: a caller that tries again must not add its bytes a second time.
    virtual std::uint16_t close(StoreFile file) = 0;

    virtual FreeSpace freeSpace() = 0;
};

// The space of a volume in DOS terms: 512-byte sectors, the smallest cluster (1 to 64 sectors)
// that keeps the volume within 65535 clusters, the counts capped at 65535.
FreeSpace freeSpaceOfBytes(std::uint64_t freeBytes, std::uint64_t totalBytes);

// The bytes `space` says are free (sectors per cluster x bytes per sector x free clusters, the
// 32-bit product DOS callers compute); 0 for an invalid drive.
std::uint32_t freeBytesOf(const FreeSpace& space);
// Bytes in one cluster; 0 for an invalid drive.
std::uint32_t clusterBytesOf(const FreeSpace& space);

}  // namespace korvel::pc
