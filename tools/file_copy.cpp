#include "file_copy.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/host_file.h"

namespace korvel::tools {

namespace {

// Errors that mean "this way of copying is not available here", not "the copy failed".
bool unsupported(int error) {
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL || error == ENOSYS ||
           error == EBADF || error == ETXTBSY || error == EPERM;
}

// The errno of a refusal is dropped: offsets that are not on block boundaries, for example, just
// mean that the caller copies the bytes instead.
bool shareBlocks(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::uint64_t length) {
    file_clone_range range{};
    range.src_fd = from;
    range.src_offset = fromOffset;
    range.src_length = length;
    range.dest_offset = toOffset;
    return ::ioctl(to, FICLONERANGE, &range) == 0;
}

// Copies one stretch of data; `inKernel` is cleared once copy_file_range turns out not to work here.
Outcome<Done> copyStretch(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::uint64_t length,
                          bool& inKernel) {
    std::vector<std::uint8_t> buffer;
    while (length > 0) {
        ssize_t moved = -1;
        if (inKernel) {
            auto in = static_cast<off64_t>(fromOffset);
            auto out = static_cast<off64_t>(toOffset);
            moved = ::copy_file_range(from, &in, to, &out, length, 0);
            if (moved < 0 && unsupported(errno)) {
                inKernel = false;
                continue;
            }
        } else {
            if (buffer.empty()) buffer.resize(1 << 20);
            const std::size_t chunk = length < buffer.size() ? length : buffer.size();
            moved = ::pread(from, buffer.data(), chunk, static_cast<off_t>(fromOffset));
            if (moved > 0) {
                const auto piece = std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(moved));
                if (auto written = host::writeWhole(to, toOffset, piece, ""); !written) {
                    return Diagnostic{"", 0, std::strerror(written.problem().error), written.problem().error};
                }
            }
        }
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0) return Diagnostic{"", 0, std::strerror(errno), errno};
        if (moved == 0) return Diagnostic{"", 0, "the file ended early"};
        fromOffset += static_cast<std::uint64_t>(moved);
        toOffset += static_cast<std::uint64_t>(moved);
        length -= static_cast<std::uint64_t>(moved);
    }
    return Done{};
}

}  // namespace

Outcome<Done> copyFileRange(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::uint64_t length) {
    if (length == 0 || shareBlocks(from, fromOffset, to, toOffset, length)) return Done{};
    bool inKernel = true;
    const std::uint64_t end = fromOffset + length;
    // The holes of `from` are left out: `to` already reads as zeros there.
    for (std::uint64_t at = fromOffset; at < end;) {
        const off_t data = ::lseek(from, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // nothing but a hole to the end of the file
        const off_t hole = data < 0 ? -1 : ::lseek(from, data, SEEK_HOLE);
        // A file system that cannot tell holes has data everywhere.
        const std::uint64_t start = data < 0 ? at : static_cast<std::uint64_t>(data);
        const std::uint64_t stop = hole < 0 ? end : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), end);
        if (start >= end) break;
        KORVEL_TRY(copyStretch(from, start, to, toOffset + (start - fromOffset), stop - start, inKernel));
        at = stop;
    }
    return Done{};
}

}  // namespace korvel::tools
