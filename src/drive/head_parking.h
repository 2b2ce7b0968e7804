// Parking the heads of the fixed drives on their last cylinder.
#pragma once

#include "core/program.h"

namespace korvel {

// Parks drive 0 and, unless only one fixed drive was counted, drive 1, by their start-up
// geometry; the working parameters, the current drive and biosDrive are unchanged afterwards.
void parkHeads(Program& p);

// Seeks every head of biosDrive to the last of `cylinders` of the working parameters.
void parkDrive(Program& p);

}  // namespace korvel
