// The driver of an HDI image: a 4096-byte header stating the geometry, then the drive's data.
#pragma once

#include <cstdint>

#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_geometry.h"

namespace korvel::host {

class HdiImageDriver final : public RawImageDriver {
public:
    // Over a file whose container was found to be an HDI image of `dataBytes`.
    HdiImageDriver(DriverFile file, std::uint64_t dataBytes);
    // A new HDI image of `geometry` in an empty file: the header, then zeros.
    static HdiImageDriver create(DriverFile file, const pc::DiskGeometry& geometry);
};

}  // namespace korvel::host
