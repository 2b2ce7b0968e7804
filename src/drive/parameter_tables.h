// The program's own fixed-disk parameter tables and the BIOS vectors 41h and 46h that point at them.
#pragma once

#include "core/program.h"

namespace korvel {

// Start-up: saves vectors 41h and 46h, copies the two tables they point at, counts the fixed
// drives (interrupt 13h function 08h, into the core's fixedDriveCount), reads the drive types from
// CMOS, finds the drive-type table and seeds the active tables. Leaves the vectors on the active tables.
void initialiseDriveTables(Program& p);

// Writes the current drive's active table from the working parameters and has the BIOS initialise
// that drive from it (function 09h); the vectors are on the active tables only around the call.
void makeParametersActive(Program& p);

// Points vectors 41h and 46h at the program's two active tables.
void useActiveTables(Program& p);
// Points vectors 41h and 46h back at the tables found at start-up.
void useRomTables(Program& p);

}  // namespace korvel
