// The bad-track list in its text form: emptying it, counting it, appending one entry.
#pragma once

#include <cstdint>
#include <span>

#include "data/data_records.h"

namespace korvel {

// Empties the list: every slot blank with its CR LF pairs, CR LF at the end, the end mark in
// byte 0. The caller sets badTrackCount itself where it needs it.
void clearBadTrackList(DataRecords& data);

// Counts the entries up to the end mark, a blank head, or 70; a blank head becomes the end mark.
// Sets and returns badTrackCount.
std::uint16_t countBadTracks(DataRecords& data);

// Writes one entry into slot badTrackCount (already space-padded texts), moves the end mark
// behind it and counts it. Does nothing when the list already holds 70 entries.
void appendBadTrack(DataRecords& data, std::span<const std::uint8_t, 2> headText,
                    std::span<const std::uint8_t, 5> cylinderText);

}  // namespace korvel
