/*
 * Copies a drive's data by one of two routes. Two flat containers hand their descriptors and data
 * offsets to copyFileRange; other pairs go through the drivers' read and write in pieces of 2 MiB.
 * Both routes skip zeros, so `to` must read as zeros beforehand.
 */
#include "image_copy.h"

#include <algorithm>
#include <vector>

#include "file_copy.h"
#include "platform/host/driver_file.h"
#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_image.h"

namespace korvel::tools {

namespace {

// A dynamic VHD's block: each piece is allocated whole or not at all.
constexpr std::uint64_t PIECE_BYTES = std::uint64_t{2} << 20;

}  // namespace

Outcome<Done> copyImage(pc::ImageDriver& from, pc::ImageDriver& to) {
    const std::uint64_t bytes = from.size();
    const auto* flatFrom = dynamic_cast<host::RawImageDriver*>(&from);
    const auto* flatTo = dynamic_cast<host::RawImageDriver*>(&to);
    if (flatFrom != nullptr && flatTo != nullptr) {
        const auto copied = copyFileRange(flatFrom->file().descriptor(), flatFrom->dataOffset(), flatTo->file().descriptor(),
                                          flatTo->dataOffset(), bytes);
        if (copied) return Done{};
        return Diagnostic{"", 0, flatTo->file().path() + ": cannot write: " + copied.problem().text(), copied.problem().error};
    }
    try {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(bytes, PIECE_BYTES)));
        for (std::uint64_t at = 0; at < bytes; at += PIECE_BYTES) {
            // The last piece may be shorter: 5 MiB go as 2, 2 and 1 MiB.
            const auto piece = std::span(buffer).first(static_cast<std::size_t>(std::min(bytes - at, PIECE_BYTES)));
            if (from.knownZero(at, piece.size())) continue;
            from.read(at, piece);
            // knownZero saves the read; this test finds zeros stored as data, so a dynamic VHD's
            // block stays unallocated.
            if (!host::allZero(piece)) to.write(at, piece);
        }
    } catch (const pc::DiskImageError& error) {
        return Diagnostic{"", 0, error.what()};
    }
    return Done{};
}

}  // namespace korvel::tools
