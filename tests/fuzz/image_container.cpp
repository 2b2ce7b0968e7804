// Feeds files of any bytes to what reads images that korvel-machine import is given: the first
// 4096 and last 512 bytes, as a file of the input's size and as one of a drive's size with
// those ends; and to the reader of the .BTK and .ELG lists that map outlines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <unistd.h>

#include "platform/host/image_container.h"
#include "track_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvel::tools;
    using namespace korvel::host;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto head = bytes.first(std::min<std::size_t>(size, HdiHeader::SIZE));
    const auto tail = bytes.last(std::min<std::size_t>(size, VhdFooter::SIZE));
    for (const std::uint64_t fileBytes : {std::uint64_t{size}, std::uint64_t{615} * 4 * 17 * 512 + 512}) {
        if (const auto layout = identifyContainer({head, tail, std::max<std::uint64_t>(fileBytes, size)})) {
            if (layout->dataOffset + layout->dataBytes > std::max<std::uint64_t>(fileBytes, size)) __builtin_trap();
        }
    }
    char path[] = "/tmp/fuzz-track-list-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) (void)readTrackListFile(path);
    ::close(fd);
    ::unlink(path);
    return 0;
}
