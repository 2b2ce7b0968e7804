/*
 * Puts the HDI header in front of a drive's data and leaves the rest to RawImageDriver,
 * constructed with the header's size and the data's length.
 */
#include "platform/host/hdi_image_driver.h"

#include "platform/host/image_container.h"

namespace korvel::host {

HdiImageDriver::HdiImageDriver(DriverFile file, std::uint64_t dataBytes)
    : RawImageDriver(std::move(file), HdiHeader::SIZE, dataBytes) {}

HdiImageDriver HdiImageDriver::create(DriverFile file, const pc::DiskGeometry& geometry) {
    // Setting the full length supplies the data's zeros, so only the header is written.
    file.resize(HdiHeader::SIZE + geometry.imageBytes());
    file.writeAt(0, HdiHeader::of(geometry).bytes());
    return HdiImageDriver(std::move(file), geometry.imageBytes());
}

}  // namespace korvel::host
