#include "engine/duration_estimate.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/screen_place.h"

namespace korvel {

namespace {

constexpr EstimateTable FORMAT_TIME_TABLE{{
    {4234, 3984, 3849, 3779, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
    {4234, 3984, 3849, 3772, 3721, 3669, 3618, 3567},
}};

constexpr EstimateTable VERIFY_TIME_TABLE{{
    {2160, 1899, 1836, 1900, 1872, 1844, 1816, 1788},
    {2874, 2527, 2442, 2462, 2438, 2413, 2389, 2364},
    {3506, 3083, 2979, 2593, 2556, 2518, 2481, 2443},
    {4343, 3818, 3690, 3062, 3039, 3017, 2995, 2972},
    {4494, 3952, 3819, 3640, 3615, 3590, 3565, 3540},
    {5748, 5054, 4884, 4223, 4202, 4181, 4156, 4131},
    {6503, 5718, 5526, 4821, 4794, 4766, 4739, 4711},
}};

// The one-head entries of the last two rows are 1131 and 1279, as the tables have always held.
constexpr EstimateTable READ_WRITE_TIME_TABLE{{
    {3499, 3076, 2974, 3078, 3032, 2987, 2941, 2896},
    {4926, 4331, 4185, 4219, 4178, 4135, 4094, 4051},
    {6657, 5854, 5657, 4924, 4853, 4781, 4711, 4639},
    {8462, 7439, 7190, 5966, 5921, 5879, 5836, 5791},
    {8817, 7753, 7492, 7141, 7092, 7043, 6994, 6945},
    {1131, 9961, 9626, 8323, 8282, 8240, 8191, 8142},
    {1279, 11247, 10869, 9482, 9429, 9375, 9321, 9266},
}};

// 256 x ESTIMATE_SCALE: a table entry is a track's time in 1/2097152 minute.
constexpr std::uint32_t ESTIMATE_UNITS = 256 * ESTIMATE_SCALE;
// The total is in 1/256 minute; an hour is 3C00h of them.
constexpr std::uint32_t UNITS_PER_MINUTE = 256;
constexpr std::uint32_t UNITS_PER_HOUR = 60 * UNITS_PER_MINUTE;
// The most the estimate line can show: 65535 hours, 59.99 minutes.
constexpr std::uint64_t LARGEST_TOTAL = 0xFFFFull * UNITS_PER_HOUR + UNITS_PER_HOUR - 1;

std::size_t tableRow(std::uint16_t interleave) {
    return std::clamp<std::uint16_t>(interleave, 2, 8) - 2u;
}

// 0 heads (which the parameter screen lets through) takes the column of one head.
std::size_t tableColumn(std::uint16_t heads) {
    return std::clamp<std::uint16_t>(heads, 1, 8) - 1u;
}

}  // namespace

DurationEstimate computeDurationEstimate(const DriveParameters& parameters, TestKind kind) {
    std::uint16_t tracks = static_cast<std::uint16_t>(
        static_cast<std::uint16_t>(parameters.cylinders() - parameters.startCylinder()) * parameters.heads());
    tracks = std::max(tracks, ESTIMATE_MIN_TRACKS);
    const std::uint32_t divisor = ESTIMATE_UNITS / tracks;

    const std::size_t row = tableRow(parameters.interleave());
    const std::size_t column = tableColumn(parameters.heads());
    const RunKind& properties = runKind(kind);
    const EstimateTable& testTable =
        properties.trackTest == TrackTest::VERIFY ? VERIFY_TIME_TABLE : READ_WRITE_TIME_TABLE;

    // Computed in 32 bits: the per-pass times of test areas far beyond AT sizes exceed 16 bits.
    DurationEstimate estimate;
    estimate.formatTime = 256 * std::uint32_t{FORMAT_TIME_TABLE[row][column]} / divisor;
    estimate.testTime = 256 * std::uint32_t{testTable[row][column]} / divisor;

    std::uint16_t formats = 0;
    std::uint16_t passes = parameters.verifiesPerFormat();
    if (properties.formatPasses == FormatPasses::EACH_ROUND) {
        formats = parameters.formatCount();
        if (formats != 0) passes = static_cast<std::uint16_t>(passes * formats);
    }
    // Thousands of formats and verifies could pass what the line shows: the total stops there.
    const std::uint64_t total = std::uint64_t{formats} * estimate.formatTime +
                                std::uint64_t{passes} * estimate.testTime;
    estimate.total = static_cast<std::uint32_t>(std::min(total, LARGEST_TOTAL));
    estimate.hours = estimate.total / UNITS_PER_HOUR;
    const std::uint32_t rest = estimate.total % UNITS_PER_HOUR;
    estimate.minutes = static_cast<std::uint8_t>(rest / UNITS_PER_MINUTE);
    estimate.hundredths = static_cast<std::uint8_t>(100 * (rest % UNITS_PER_MINUTE) / UNITS_PER_MINUTE);
    return estimate;
}

void estimateDuration(ScreenContext& s, const DriveParameters& parameters, TestKind kind) {
    const DurationEstimate estimate = computeDurationEstimate(parameters, kind);
    const std::uint8_t text = s.ui.colours.normalText;
    printAt(s, 18, 20, "ESTIMATED TEST DURATION = $", text);
    printNumber(s, static_cast<std::uint16_t>(estimate.hours));
    printString(s, " HRS. $", text);
    printNumber(s, estimate.minutes);
    printString(s, ".$", text);
    printTwoDigits(s, estimate.hundredths);
    printString(s, " MINS. $", text);
}

}  // namespace korvel
