/*
 * Lays out a new fixed VHD by sizing the file once and writing only the footer, then hands the
 * file to the driver.
 */
#include "platform/host/fixed_vhd_driver.h"

#include "platform/host/image_container.h"

namespace korvel::host {

FixedVhdDriver FixedVhdDriver::create(DriverFile file, const pc::DiskGeometry& geometry, std::int64_t unixTime,
                                      const std::array<std::uint8_t, 16>& uniqueId) {
    const std::uint64_t dataBytes = geometry.imageBytes();
    file.resize(dataBytes + VhdFooter::SIZE);
    file.writeAt(dataBytes, VhdFooter::of(geometry, VhdFooter::FIXED, unixTime, uniqueId).bytes());
    // The size passed leaves out the footer: 1,048,576 bytes of data sit in a file of 1,049,088.
    return FixedVhdDriver(std::move(file), dataBytes);
}

}  // namespace korvel::host
