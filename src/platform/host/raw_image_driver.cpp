/*
 * Maps a drive's flat offsets onto one file by adding dataOffset_ to each. Zeroing first asks the
 * file whether the stretch is already a hole and writes only if it is not.
 */
#include "platform/host/raw_image_driver.h"

#include <algorithm>

namespace korvel::host {

RawImageDriver RawImageDriver::create(DriverFile file, std::uint64_t dataBytes) {
    file.resize(dataBytes);
    return RawImageDriver(std::move(file), 0, dataBytes);
}

void RawImageDriver::read(std::uint64_t offset, std::span<std::uint8_t> into) { file_.readAt(dataOffset_ + offset, into); }

void RawImageDriver::write(std::uint64_t offset, std::span<const std::uint8_t> from) {
    file_.writeAt(dataOffset_ + offset, from);
}

void RawImageDriver::zero(std::uint64_t offset, std::uint64_t length) {
    // Skips only when the query covers the whole stretch; otherwise all of it is written, holes
    // included.
    if (knownZero(offset, length)) return;
    const auto zeros = zeroBytes();
    for (std::uint64_t done = 0; done < length;) {
        // The last piece is cut to what remains.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, zeros.size()));
        file_.writeAt(dataOffset_ + offset + done, zeros.first(piece));
        done += piece;
    }
}

bool RawImageDriver::knownZero(std::uint64_t offset, std::uint64_t length) {
    return file_.holeAt(dataOffset_ + offset, length);
}

}  // namespace korvel::host
