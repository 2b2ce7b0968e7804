/*
 * Opens drive images with the driver that fits their bytes. OpenImage::open locks the file, then
 * ImageByContent::open reads its two ends, has identifyContainer judge them and hands the layout
 * to driverFor. A DiskImageError thrown on the way becomes a returned problem, or nullopt in
 * foreignContainerOf, which takes no lock and builds no driver.
 */
#include "platform/host/image_drivers.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/fixed_vhd_driver.h"
#include "platform/host/hdi_image_driver.h"
#include "platform/host/host_file.h"
#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_image.h"

namespace korvel::host {

Outcome<std::unique_ptr<pc::ImageDriver>> driverFor(DriverFile file, const ContainerLayout& layout) {
    switch (layout.kind) {
        case ContainerKind::RAW: return std::unique_ptr<pc::ImageDriver>(new RawImageDriver(std::move(file), 0, layout.dataBytes));
        case ContainerKind::FIXED_VHD:
            return std::unique_ptr<pc::ImageDriver>(new FixedVhdDriver(std::move(file), layout.dataBytes));
        case ContainerKind::HDI: return std::unique_ptr<pc::ImageDriver>(new HdiImageDriver(std::move(file), layout.dataBytes));
        case ContainerKind::DYNAMIC_VHD: {
            auto opened = DynamicVhdDriver::open(std::move(file), layout);
            // Opening can still fail here, as identifyContainer checked only that the dynamic
            // header fits in the file, not what it holds.
            if (!opened) return opened.problem();
            return std::unique_ptr<pc::ImageDriver>(std::move(*opened));
        }
    }
    return Diagnostic{file.path(), 0, "has a container of no known kind"};
}

namespace {

// The first and last bytes a container is told by.
struct EndBytes {
    std::vector<std::uint8_t> head, tail;
    EndBytes(const DriverFile& file, std::uint64_t fileBytes)
        : head(std::min<std::uint64_t>(fileBytes, HdiHeader::SIZE)), tail(std::min<std::uint64_t>(fileBytes, VhdFooter::SIZE)) {
        file.readAt(0, head);
        // In a file under 4608 bytes the two ends overlap: one of 1000 bytes has all of itself as
        // head and the 512 bytes from 488 as tail.
        file.readAt(fileBytes - tail.size(), tail);
    }
};

}  // namespace

std::optional<std::string> foreignContainerOf(const std::string& path) {
    auto opened = openRegularFile(path, O_RDONLY);
    if (!opened) return std::nullopt;
    try {
        const EndBytes ends(DriverFile(opened->file.fd(), path), opened->size);
        return foreignContainer({ends.head, ends.tail, opened->size});
    } catch (const pc::DiskImageError&) {
        return std::nullopt;
    }
}

Outcome<ImageByContent> ImageByContent::open(const DriverFile& file, std::uint64_t fileBytes) {
    try {
        const EndBytes ends(file, fileBytes);
        const auto layout = identifyContainer({ends.head, ends.tail, fileBytes});
        // identifyContainer is given no path, so only its text is kept and the file's name is put
        // to it here.
        if (!layout) return Diagnostic{file.path(), 0, layout.problem().problem};
        auto driver = KORVEL_TRY(driverFor(file, *layout));
        return ImageByContent{*layout, std::move(driver)};
    } catch (const pc::DiskImageError& error) {
        return Diagnostic{"", 0, error.what()};  // it names the file
    }
}

Outcome<OpenImage> OpenImage::open(const std::string& path, ImageAccess access) {
    auto opened = openRegularFile(path, access == ImageAccess::READ_ONLY ? O_RDONLY : O_RDWR);
    if (!opened) return opened.problem();
    HostFile& fd = opened->file;
    bool inUse = false;
    if (retryInterrupted([&] { return ::flock(fd.fd(), (access == ImageAccess::READ_ONLY ? LOCK_SH : LOCK_EX) | LOCK_NB); }) != 0) {
        // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK. Only a reader goes on
        // after that, holding no lock itself, so the contents may change under it; inUse() tells
        // the caller.
        if (errno != EWOULDBLOCK || access == ImageAccess::READ_WRITE) return Diagnostic{path, 0, "is in use by another program"};
        inUse = true;
    }
    const std::uint64_t fileBytes = opened->size;
    auto found = ImageByContent::open(DriverFile(fd.fd(), path), fileBytes);
    if (!found) return found.problem();
    return OpenImage(std::move(fd), found->layout, fileBytes, inUse, std::move(found->driver));
}

// The moved-from image is left with a null driver_, so its driver() must not be called again.
OpenImage::OpenImage(OpenImage&& other) noexcept
    : fd_(std::move(other.fd_)),
      layout_(other.layout_),
      fileBytes_(other.fileBytes_),
      inUse_(other.inUse_),
      driver_(std::move(other.driver_)) {}

// The driver works on the descriptor fd_ holds, so it has to go first. Declaring driver_ after fd_
// gives the same order; keep it if members are rearranged.
OpenImage::~OpenImage() { driver_.reset(); }

}  // namespace korvel::host
