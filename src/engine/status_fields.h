// The small status fields of the PERFORM TEST screen: error code, run parameters, pass counters,
// current location and the formatting notice.
#pragma once

#include <cstdint>

#include "drive/drive_records.h"
#include "engine/engine_records.h"
#include "engine/run_progress.h"
#include "ui/screen_context.h"

namespace korvel {

// The count of bad tracks, behind "CURRENT NO. OF BAD TRACKS ".
inline constexpr std::uint8_t ERROR_TRACK_COUNT_ROW = 12;
inline constexpr std::uint8_t ERROR_TRACK_COUNT_COLUMN = 51;

// The status as two upper-case hexadecimal digits at row 8, column 13.
void showErrorCode(ScreenContext& s, std::uint8_t status);
// formatCount and verifiesPerFormat behind "NO. FMTS: " and "NO. VERFS:".
void showRunParameters(ScreenContext& s, const DriveParameters& parameters);
// The FMT and VER pass counters in row 16.
void showFormatPass(ScreenContext& s, std::uint16_t value);
void showVerifyPass(ScreenContext& s, std::uint16_t value);
// "HARD DRIVE NOW FORMATTING" at row 10, column 26.
void showFormattingNotice(ScreenContext& s);
// Clears the location values and, in PHASE_TEST, writes the cylinder and head.
void showLocation(ScreenContext& s, std::uint16_t cylinder, std::uint8_t head, RunPhase phase);
// Writes the head value alone over the one before it on the same cylinder (`head - 1`): what
// showLocation leaves there. Its number has at least as many digits, so nothing is cleared.
void showNextHead(ScreenContext& s, std::uint8_t head);

// The PERFORM TEST screen as the run's progress: these fields, the formatting notice, the count
// of bad tracks and the elapsed time, drawn as the run tells them.
class TestScreenProgress final : public RunProgress {
public:
    TestScreenProgress(ScreenContext& s, ElapsedClock& clock) : s_(s), clock_(clock) {}

    void formatPassBegins(std::uint16_t formatPass, std::uint16_t testPassesDone) override;
    void formatPassEnds() override;
    void testPassBegins(std::uint16_t testPass) override;
    void track(std::uint16_t cylinder, std::uint8_t head, RunPhase phase) override;
    void errorTracksFound(std::uint16_t count) override;
    void elapsedTimeDue() override;

private:
    ScreenContext& s_;
    ElapsedClock& clock_;
};

}  // namespace korvel
