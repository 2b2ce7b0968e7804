// Opens files of any bytes as drive images, as a user's damaged or hostile dynamic VHD would be:
// no table entry, block size or bitmap may make the driver read or write outside the file or its
// buffers, and what is written must read back, also after the file is opened again. The first
// byte chooses whether the bytes are taken as they are or sealed: given a dynamic VHD's footer
// (at the start and the end, for a drive of the next byte's size) and the dynamic disk header's
// cookie and checksum, so that the header's other fields, the table and the bitmaps get past them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/image_container.h"
#include "platform/host/image_drivers.h"
#include "platform/pc/disk_image.h"

namespace {

using namespace korvel;

constexpr std::uint64_t MOST_READ = std::uint64_t{4} << 20;  // what is read of a drive at most

void seal(std::vector<std::uint8_t>& file, std::uint8_t size) {
    const std::size_t least = host::VhdFooter::SIZE * 2 + host::VhdDynamicHeader::SIZE;
    if (file.size() < least) file.resize(least);
    const pc::DiskGeometry geometry{static_cast<std::uint16_t>(1 + size % 64), static_cast<std::uint8_t>(1 + size / 64), 17};
    const auto footer = host::VhdFooter::of(geometry, host::VhdFooter::DYNAMIC, 0, {});
    std::copy(footer.bytes().begin(), footer.bytes().end(), file.begin());
    std::copy(footer.bytes().begin(), footer.bytes().end(), file.end() - host::VhdFooter::SIZE);
    const std::string cookie = "cxsparse";
    std::copy(cookie.begin(), cookie.end(), file.begin() + host::VhdFooter::SIZE);
    std::array<std::uint8_t, host::VhdDynamicHeader::SIZE> header{};
    std::copy_n(file.begin() + host::VhdFooter::SIZE, header.size(), header.begin());
    const std::uint32_t sum = host::VhdDynamicHeader::fromBytes(header).computedChecksum();
    for (std::size_t i = 0; i < 4; ++i) file[host::VhdFooter::SIZE + 36 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
}

// Reads what is there, writes a sector at each end of the drive, and finds them again.
void exercise(const std::string& path) {
    std::vector<std::uint8_t> sector(512, 0xA7);
    std::uint64_t size = 0;
    {
        auto opened = host::OpenImage::open(path, host::ImageAccess::READ_WRITE);
        if (!opened || opened->driver().size() < 512) return;
        pc::ImageDriver& driver = opened->driver();
        size = driver.size() / 512 * 512;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, MOST_READ)));
        try {
            driver.read(0, bytes);
            (void)driver.knownZero(0, bytes.size());
            driver.read(size - bytes.size(), bytes);
            driver.write(0, sector);
            driver.write(size - 512, sector);
        } catch (const pc::DiskImageError&) {
            return;  // a file that ends early: reported, not read past
        }
    }
    auto again = host::OpenImage::open(path, host::ImageAccess::READ_ONLY);
    if (!again) __builtin_trap();  // what the driver wrote must leave the file readable
    std::vector<std::uint8_t> read(512);
    for (const std::uint64_t at : {std::uint64_t{0}, size - 512}) {
        again->driver().read(at, read);
        if (read != sector) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::vector<std::uint8_t> file(data + 2, data + size);
    if (data[0] % 2 == 1) seal(file, data[1]);
    const int fd = ::memfd_create("fuzz-image", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size())) {
        exercise("/proc/self/fd/" + std::to_string(fd));
    }
    ::close(fd);
    return 0;
}
