/*
 * Builds the text that `info` prints for one image file. The file is opened read-only; its layout
 * gives the container, geometry and data size, and the driver's type decides whether there are
 * allocation figures to add. Only a file that fails to open is tried as a foreign container.
 */
#include "image_info.h"

#include "command_words.h"
#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/image_drivers.h"

namespace korvel::tools {

namespace {

std::string geometryLine(const host::ContainerLayout& layout) {
    if (!layout.geometry) return "geometry: none stated (a raw image: import needs --geometry CxH)";
    const host::StatedGeometry& stated = *layout.geometry;
    std::string line = "geometry: " + std::to_string(stated.cylinders) + " x " + std::to_string(stated.heads) + " x " +
                       std::to_string(stated.sectorsPerTrack) + ", as its " +
                       (layout.kind == host::ContainerKind::HDI ? "HDI header" : "VHD footer") + " states it";
    // All three numbers must fit: 615 x 4 x 17 passes, while 615 x 4 x 26 gets the hint about
    // --geometry.
    const bool atDrive = stated.cylinders >= 1 && stated.cylinders <= pc::MAX_CYLINDERS && stated.heads >= 1 &&
                         stated.heads <= pc::MAX_HEADS && stated.sectorsPerTrack == pc::IMAGE_SECTOR_SLOTS;
    if (!atDrive) line += " (not an AT drive of 17 sectors per track: import needs --geometry CxH)";
    return line;
}

}  // namespace

Outcome<std::string> describeImage(const std::vector<std::string>& words) {
    const auto read = KORVEL_TRY(readCommandWords(words, {"info", {"the image file"}, {}, {}}));
    const std::string& path = read.positional[0];
    auto opened = host::OpenImage::open(path, host::ImageAccess::READ_ONLY);
    if (!opened) {
        // A recognised foreign container counts as an answer, not a problem, so the caller prints
        // this line and exits with 0. Otherwise the problem from opening is passed on.
        if (const auto foreign = host::foreignContainerOf(path)) {
            return path + ": " + *foreign + ", which korvel does not read: convert it to raw or VHD first\n";
        }
        return opened.problem();
    }
    const host::ContainerLayout& layout = opened->layout();
    std::string report = path + ": " + host::containerName(layout.kind) + "\n" + geometryLine(layout) + "\n" +
             "data: " + std::to_string(layout.dataBytes) + " bytes";
    // The track count is given only when it comes out even: 21411840 bytes are 2460 tracks of 8704
    // bytes, as 615 x 4 gives.
    if (layout.dataBytes % pc::TRACK_BYTES == 0) {
        report += " (" + std::to_string(layout.dataBytes / pc::TRACK_BYTES) + " tracks of 17 sectors)";
    }
    report += "\n";
    if (const auto* dynamic = dynamic_cast<const host::DynamicVhdDriver*>(&opened->driver())) {
        // Widened before multiplying, since 2048 blocks of 2 MiB already need more than 32 bits.
        const std::uint64_t allocated = std::uint64_t{dynamic->allocatedBlocks()} * dynamic->blockBytes();
        report += "allocated: " + std::to_string(dynamic->allocatedBlocks()) + " of " + std::to_string(dynamic->blocks()) +
                  " blocks of " + std::to_string(dynamic->blockBytes()) + " bytes (" + std::to_string(allocated) +
                  " bytes; the file is " + std::to_string(opened->fileBytes()) + ")\n";
    }
    if (opened->inUse()) report += "in use: another program has it open for writing; it may change meanwhile\n";
    return report;
}

}  // namespace korvel::tools
