#include "track_list_file.h"

#include <fcntl.h>

#include <algorithm>
#include <span>

#include "data/data_records.h"
#include "platform/host/host_file.h"

namespace korvel::tools {

Outcome<std::vector<pc::TrackPlace>> readTrackListFile(const std::string& path) {
    // Only a regular file, and read no further than a list's size: a FIFO or a device is refused.
    const auto opened = KORVEL_TRY(host::openRegularFile(path, O_RDONLY));
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(opened.size, BadTrackImage::BYTES + 1));
    KORVEL_TRY(host::readWhole(opened.file.fd(), 0, bytes, path));
    if (opened.size > bytes.size()) bytes.resize(0);  // neither kind: said below with the file's size
    std::span<const std::uint8_t> list;
    if (bytes.size() == BadTrackImage::BYTES) {
        list = std::span(bytes).subspan(BadTrackImage::LIST, TRACK_LIST_BYTES);
    } else if (bytes.size() == TRACK_LIST_BYTES) {
        list = bytes;
    } else {
        return Diagnostic{"", 0, path + ": holds " + std::to_string(opened.size) +
                                     " bytes, neither a bad-track file (.BTK, 1000) nor an error-track list (.ELG, 900)"};
    }
    // Each slot read as a run reads it; a slot without a head ends the list, one without a
    // cylinder or with a head above 255 names no track.
    std::vector<pc::TrackPlace> tracks;
    for (std::size_t at = 0; at + BadTrackEntry::BYTES <= list.size(); at += BadTrackEntry::BYTES) {
        const auto slot = list.subspan(at).first<BadTrackEntry::BYTES>();
        const TrackSlotFields fields = readTrackSlot(slot);
        if (slot[0] == LIST_END_MARK || fields.head.stop == 0) break;
        if (fields.cylinder.stop > 0 && fields.head.value <= 0xFF) {
            tracks.push_back({fields.cylinder.value, static_cast<std::uint8_t>(fields.head.value)});
        }
    }
    return tracks;
}

}  // namespace korvel::tools
