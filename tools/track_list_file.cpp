/*
 * Reads a whole file into memory, picks out the slots of its track list and turns their text into
 * track places, in file order with duplicates kept. The byte count alone selects the layout; the
 * file's extension is not checked. An empty result is a valid list without usable entries,
 * distinct from nullopt.
 */
#include "track_list_file.h"

#include <fstream>
#include <iterator>
#include <span>

#include "data/data_records.h"

namespace korvel::tools {

namespace {

// A field's value is its leading digits, as the program reads it; nullopt when it has none.
std::optional<unsigned> leadingNumber(std::span<const std::uint8_t> field) {
    std::optional<unsigned> value;
    for (const std::uint8_t character : field) {
        // The size check precedes the multiplication, so the value cannot overflow: 70000 is still
        // built from 7000, but a further digit stops the loop. The result stays above 0xFFFF, so
        // the caller can reject it.
        if (character < '0' || character > '9' || value.value_or(0) > 0xFFFF) break;
        value = value.value_or(0) * 10 + (character - '0');
    }
    return value;
}

}  // namespace

std::optional<std::vector<pc::TrackPlace>> readTrackListFile(const std::string& path, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = path + ": cannot read";
        return std::nullopt;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::span<const std::uint8_t> list;
    if (bytes.size() == BadTrackImage::BYTES) {
        list = std::span(bytes).subspan(BadTrackImage::LIST, TRACK_LIST_BYTES);
    } else if (bytes.size() == TRACK_LIST_BYTES) {
        list = bytes;
    } else {
        problem = path + ": holds " + std::to_string(bytes.size()) + " bytes, neither a bad-track file (.BTK, 1000) nor an "
                  "error-track list (.ELG, 900)";
        return std::nullopt;
    }
    // The head is read over bytes 0-3 of a slot, the cylinder over bytes 4-10.
    std::vector<pc::TrackPlace> tracks;
    for (std::size_t at = 0; at + BadTrackEntry::BYTES <= list.size(); at += BadTrackEntry::BYTES) {
        const auto slot = list.subspan(at, BadTrackEntry::BYTES);
        const auto head = leadingNumber(slot.first(BadTrackEntry::CYLINDER));
        const auto cylinder = leadingNumber(slot.subspan(BadTrackEntry::CYLINDER));
        if (slot[0] == LIST_END_MARK || !head) break;
        // An unusable cylinder or a head above 255 skips just this slot, and the scan continues.
        // Checking first keeps the casts from wrapping, as 65536 would become cylinder 0.
        if (cylinder && *cylinder <= 0xFFFF && *head <= 0xFF) {
            tracks.push_back({static_cast<std::uint16_t>(*cylinder), static_cast<std::uint8_t>(*head)});
        }
    }
    return tracks;
}

}  // namespace korvel::tools
