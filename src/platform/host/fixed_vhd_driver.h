// The driver of a fixed VHD: the drive's data from the file's start, the 512-byte footer after it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_geometry.h"

namespace korvel::host {

class FixedVhdDriver final : public RawImageDriver {
public:
    // Over a file whose container was found to be a fixed VHD of `dataBytes`.
    FixedVhdDriver(DriverFile file, std::uint64_t dataBytes) : RawImageDriver(std::move(file), 0, dataBytes) {}
    // A new fixed VHD of `geometry` in an empty file: zeros, then the footer made at `unixTime`.
    static FixedVhdDriver create(DriverFile file, const pc::DiskGeometry& geometry, std::int64_t unixTime,
                                 const std::array<std::uint8_t, 16>& uniqueId);
};

}  // namespace korvel::host
