// The small status fields of the PERFORM TEST screen: error code, run parameters, pass counters,
// current location and the formatting notice.
#pragma once

#include <cstdint>

#include "core/program.h"
#include "engine/engine_records.h"

namespace korvel {

// The status as two upper-case hexadecimal digits at row 8, column 13.
void showErrorCode(Program& p, std::uint8_t status);
// formatCount and verifiesPerFormat behind "NO. FMTS: " and "NO. VERFS:".
void showRunParameters(Program& p);
// The FMT and VER pass counters in row 16.
void showFormatPass(Program& p, std::uint16_t value);
void showVerifyPass(Program& p, std::uint16_t value);
// "HARD DRIVE NOW FORMATTING" at row 10, column 26.
void showFormattingNotice(Program& p);
// Clears the location values and, in PHASE_TEST, writes the cylinder and head.
void showLocation(Program& p, std::uint16_t cylinder, std::uint8_t head, RunPhase phase);
// Writes the head value alone over the one before it on the same cylinder (`head - 1`): what
// showLocation leaves there. Its number has at least as many digits, so nothing is cleared.
void showNextHead(Program& p, std::uint8_t head);

}  // namespace korvel
