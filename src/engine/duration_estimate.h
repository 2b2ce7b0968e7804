// The estimate of a run's duration, from per-track times by interleave and number of heads.
#pragma once

#include <array>
#include <cstdint>

#include "drive/drive_records.h"
#include "engine/engine_records.h"
#include "ui/screen_context.h"

namespace korvel {

// Tables of per-track times in 1/2097152 minute: a row per interleave (2 or less, 3, ..., 8 or
// more), a column per number of heads (1, 2, ..., 8 or more).
inline constexpr std::size_t ESTIMATE_ROWS = 7;
inline constexpr std::size_t ESTIMATE_COLUMNS = 8;
using EstimateTable = std::array<std::array<std::uint16_t, ESTIMATE_COLUMNS>, ESTIMATE_ROWS>;

inline constexpr std::uint16_t ESTIMATE_MIN_TRACKS = 33;
inline constexpr std::uint32_t ESTIMATE_SCALE = 8192;

// What the estimate line shows, and the per-pass times it comes from (1/256 minute).
struct DurationEstimate {
    std::uint32_t formatTime = 0;
    std::uint32_t testTime = 0;
    std::uint32_t total = 0;
    std::uint32_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t hundredths = 0;
};

// The estimate for a run of this kind over the test area of DriveParameters.
DurationEstimate computeDurationEstimate(const DriveParameters& parameters, TestKind kind);

// Computes the estimate and writes "ESTIMATED TEST DURATION = " ... at row 18, column 20.
void estimateDuration(ScreenContext& s, const DriveParameters& parameters, TestKind kind);

}  // namespace korvel
