// The driver of a flat container: the drive's data as one stretch of the file, in CHS order, at a
// fixed offset (0 for a raw image). Zeros over a hole are not written.
#pragma once

#include <cstdint>

#include "platform/host/driver_file.h"
#include "platform/pc/image_driver.h"

namespace korvel::host {

class RawImageDriver : public pc::ImageDriver {
public:
    RawImageDriver(DriverFile file, std::uint64_t dataOffset, std::uint64_t dataBytes)
        : file_(std::move(file)), dataOffset_(dataOffset), dataBytes_(dataBytes) {}
    // A new raw image of `dataBytes` in an empty file: all zeros, a hole.
    static RawImageDriver create(DriverFile file, std::uint64_t dataBytes);

    std::uint64_t size() const override { return dataBytes_; }
    void read(std::uint64_t offset, std::span<std::uint8_t> into) override;
    void write(std::uint64_t offset, std::span<const std::uint8_t> from) override;
    void zero(std::uint64_t offset, std::uint64_t length) override;
    bool knownZero(std::uint64_t offset, std::uint64_t length) override;
    void sync() override { file_.sync(); }
    int syncOnStop() noexcept override { return file_.syncOnStop(); }

    // Where the data lies, for a copy that the file system can make without moving it.
    const DriverFile& file() const { return file_; }
    std::uint64_t dataOffset() const { return dataOffset_; }

private:
    DriverFile file_;
    std::uint64_t dataOffset_;
    std::uint64_t dataBytes_;
};

}  // namespace korvel::host
