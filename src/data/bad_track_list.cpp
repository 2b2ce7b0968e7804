#include "data/bad_track_list.h"

#include <algorithm>

namespace korvel {

void clearBadTrackList(DataRecords& data) {
    const auto empty = BadTrackImage::startupImage();
    std::copy_n(empty.begin() + BadTrackImage::LIST, TRACK_LIST_BYTES, data.badTrackList().begin());
}

std::uint16_t countBadTracks(DataRecords& data) {
    const BadTrackList list = data.badTrackList();
    std::uint16_t count = 0;
    // At most 70 slots are looked at, so the scan stays inside the list without an end mark.
    while (count < MAX_BAD_TRACKS) {
        const std::size_t slot = trackSlotOffset(count);
        if (list[slot] == LIST_END_MARK) break;
        if (list[slot] == ' ' && list[slot + 1] == ' ') {
            list[slot] = LIST_END_MARK;  // a blank entry cuts the list there
            break;
        }
        ++count;
    }
    data.badTrackCount = count;
    return count;
}

void appendBadTrack(DataRecords& data, std::span<const std::uint8_t, 2> headText,
                    std::span<const std::uint8_t, 5> cylinderText) {
    if (data.badTrackCount >= MAX_BAD_TRACKS) return;
    const BadTrackList list = data.badTrackList();
    const auto entry = list.subspan(trackSlotOffset(data.badTrackCount), BadTrackEntry::BYTES);
    std::copy(headText.begin(), headText.end(), entry.begin() + BadTrackEntry::HEAD);
    entry[BadTrackEntry::HEAD_END] = '\r';
    entry[BadTrackEntry::HEAD_END + 1] = '\n';
    std::copy(cylinderText.begin(), cylinderText.end(), entry.begin() + BadTrackEntry::CYLINDER);
    entry[BadTrackEntry::CYLINDER_END] = '\r';
    entry[BadTrackEntry::CYLINDER_END + 1] = '\n';
    ++data.badTrackCount;
    // After the 70th entry the mark stands in byte 770, inside the space filler.
    list[trackSlotOffset(data.badTrackCount)] = LIST_END_MARK;
}

}  // namespace korvel
