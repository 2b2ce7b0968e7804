// The drive timing model's keys in the machine description (`driveN.KEY = VALUE`): their names,
// the parameters they set, and how their values read and print. Times are written in ms or us
// ("10 ms", "2.2 ms", "300 us"); rpm and revolutions are plain numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "platform/pc/drive_timing.h"

namespace korvel::pc {

struct DriveTimingKey {
    std::string_view name;
    std::uint32_t DriveTimingParameters::*field;
    bool time;  // microseconds, written with a unit; otherwise a count
    std::string_view meaning;
};

inline constexpr std::array<DriveTimingKey, 9> DRIVE_TIMING_KEYS{{
    {"spindle-rpm", &DriveTimingParameters::spindleRpm, false, "spindle speed"},
    {"seek-track-to-track", &DriveTimingParameters::seekTrackToTrack, true, "step motion of one cylinder"},
    {"seek-average", &DriveTimingParameters::seekAverage, true, "step motion over a third of the stroke"},
    {"seek-full-stroke", &DriveTimingParameters::seekFullStroke, true, "step motion over the whole stroke"},
    {"seek-settle", &DriveTimingParameters::seekSettle, true, "settling after each motion"},
    {"head-switch", &DriveTimingParameters::headSwitch, true, "from selecting another head to reading its IDs"},
    {"command-time", &DriveTimingParameters::commandTime, true, "the BIOS and the controller for each command"},
    {"sector-transfer", &DriveTimingParameters::sectorTransfer, true, "one sector through the CPU"},
    {"format-revolutions", &DriveTimingParameters::formatRevolutions, false, "the format command, from the index"},
}};

// The value as the description writes it: "10 ms", "2.2 ms", "0.3 ms", "3600".
std::string timingValueText(const DriveTimingKey& key, std::uint32_t value);
// The key's value from its text, or what is malformed in it.
Outcome<std::uint32_t> parseTimingValue(const DriveTimingKey& key, std::string_view text);

}  // namespace korvel::pc
