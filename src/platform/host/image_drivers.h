// Any drive image file opened with the driver its container needs, the container found by the
// file's bytes. Readers take a shared lock, writers an exclusive one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/driver_file.h"
#include "platform/host/host_file.h"
#include "platform/host/image_file.h"
#include "platform/host/image_container.h"
#include "platform/pc/image_driver.h"
#include "platform/outcome.h"

namespace korvel::host {

// The driver of a file already open whose container is `layout`.
Outcome<std::unique_ptr<pc::ImageDriver>> driverFor(DriverFile file, const ContainerLayout& layout);

// The name of the known container a file is that no driver reads ("qcow2 image"), or nullopt.
std::optional<std::string> foreignContainerOf(const std::string& path);

// A file's container found by its bytes, with the driver that reads it.
struct ImageByContent {
    ContainerLayout layout;
    std::unique_ptr<pc::ImageDriver> driver;
    // Over `file`, open and `fileBytes` long: its container known and not damaged, or the problem.
    static Outcome<ImageByContent> open(const DriverFile& file, std::uint64_t fileBytes);
};

class OpenImage {
public:
    // A regular file, its container known and not damaged. READ_ONLY goes on when another
    // program holds the file for writing (inUse()); READ_WRITE does not.
    static Outcome<OpenImage> open(const std::string& path, ImageAccess access);
    OpenImage(OpenImage&& other) noexcept;
    OpenImage& operator=(OpenImage&&) = delete;
    ~OpenImage();

    pc::ImageDriver& driver() { return *driver_; }
    const ContainerLayout& layout() const { return layout_; }
    std::uint64_t fileBytes() const { return fileBytes_; }
    bool inUse() const { return inUse_; }

private:
    OpenImage(HostFile fd, ContainerLayout layout, std::uint64_t fileBytes, bool inUse, std::unique_ptr<pc::ImageDriver> driver)
        : fd_(std::move(fd)), layout_(layout), fileBytes_(fileBytes), inUse_(inUse), driver_(std::move(driver)) {}

    HostFile fd_;
    ContainerLayout layout_;
    std::uint64_t fileBytes_;
    bool inUse_;
    std::unique_ptr<pc::ImageDriver> driver_;
};

}  // namespace korvel::host
