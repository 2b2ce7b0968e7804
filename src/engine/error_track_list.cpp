#include "engine/error_track_list.h"

#include <algorithm>
#include <span>

#include "ui/decimal.h"

namespace korvel {

namespace {

// An entry is written over bytes 0-3 of a slot (the head) and bytes 4-10 (the cylinder).
constexpr std::size_t HEAD_FIELD_WIDTH = BadTrackEntry::CYLINDER;
constexpr std::size_t CYLINDER_FIELD = BadTrackEntry::CYLINDER;
constexpr std::size_t CYLINDER_FIELD_WIDTH = BadTrackEntry::BYTES - BadTrackEntry::CYLINDER;
constexpr std::uint8_t BLANK = ' ';

// Whole slots inside the 900-byte area: a list image without an end mark (an .ELG or .BTK file
// can hold anything) is scanned no further than these.
constexpr std::size_t AREA_SLOTS = TRACK_LIST_BYTES / BadTrackEntry::BYTES;

template <typename List>
auto slot(List& list, std::size_t index) {
    return std::span(list).subspan(trackSlotOffset(index)).template first<BadTrackEntry::BYTES>();
}

}  // namespace

bool findListedTrack(const ErrorTrackList& list, std::uint16_t cylinder, std::uint8_t head) {
    for (std::size_t index = 0; index < AREA_SLOTS; ++index) {
        const auto entry = slot(list, index);
        if (entry[0] == LIST_END_MARK) return false;
        // A run looks up every track: the cylinder is read only where the head matches.
        if (static_cast<std::uint8_t>(readSlotHead(entry).value) != head) continue;
        if (readSlotCylinder(entry).value == cylinder) return true;
    }
    return false;
}

bool appendErrorTrack(EngineRecords& engine, std::uint16_t cylinder, std::uint8_t head) {
    std::uint16_t& count = engine.run.errorTrackCount;
    // Room for one entry beyond 70 only: the 71st slot ends at byte 780, its end mark at 781.
    if (count > MAX_ERROR_TRACKS) return false;
    ErrorTrackList& list = engine.errorTrackList;
    const auto entry = slot(list, count);
    std::fill(entry.begin(), entry.end(), BLANK);
    formatNumber(head, entry.first<HEAD_FIELD_WIDTH>(), HEAD_FIELD_WIDTH);
    formatNumber(cylinder, entry.subspan<CYLINDER_FIELD, CYLINDER_FIELD_WIDTH>(), CYLINDER_FIELD_WIDTH);
    list[trackSlotOffset(count + 1u)] = LIST_END_MARK;
    ++count;
    return true;
}

std::uint16_t countErrorTracks(const ErrorTrackList& list) {
    std::uint16_t count = 0;
    while (count < MAX_ERROR_TRACKS && list[trackSlotOffset(count)] != LIST_END_MARK) ++count;
    return count;
}

}  // namespace korvel
