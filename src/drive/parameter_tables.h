// The program's own fixed-disk parameter tables and the BIOS vectors 41h and 46h that point at them.
#pragma once

#include <array>

#include "core/program.h"
#include "drive/drive_context.h"

namespace korvel {

// Points vectors 41h and 46h at the program's active tables for as long as it lives, and puts back
// the vectors it found on every way out: the BIOS sees the program's values only inside one.
class ActiveTablesScope {
public:
    explicit ActiveTablesScope(DriveContext& d);
    ~ActiveTablesScope();
    ActiveTablesScope(const ActiveTablesScope&) = delete;
    ActiveTablesScope& operator=(const ActiveTablesScope&) = delete;

private:
    MemoryService& memory_;
    std::array<FarPointer, 2> found_;
};

// Start-up's take-over of vectors 41h and 46h, for as long as it lives: saves the vectors, copies
// the two tables they point at, counts the fixed drives (interrupt 13h function 08h, into the
// core's fixedDriveCount), reads the drive types from CMOS, finds the drive-type table and seeds
// the active tables, with the vectors on the active tables. Start-up holds it until drive 0's
// parameters are active; the vectors found go back when it ends, on every way out.
class StartupTablesTakeOver {
public:
    explicit StartupTablesTakeOver(Program& p);
    ~StartupTablesTakeOver();
    StartupTablesTakeOver(const StartupTablesTakeOver&) = delete;
    StartupTablesTakeOver& operator=(const StartupTablesTakeOver&) = delete;

private:
    Program& p_;
};

// Writes the current drive's active table from the working parameters and has the BIOS initialise
// that drive from it (function 09h) inside an ActiveTablesScope: the vectors end as it found them.
void makeParametersActive(DriveContext& d);

// Points vectors 41h and 46h at the program's two active tables (the start-up take-over).
void useActiveTables(DriveContext& d);
// Points vectors 41h and 46h back at the tables found at start-up (the end of the take-over, and quit).
void useRomTables(DriveContext& d);

}  // namespace korvel
