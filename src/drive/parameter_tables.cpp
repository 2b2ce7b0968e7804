/*
 * Lets the BIOS work from drive parameters the program can change, by pointing its two table
 * vectors at copies kept in the drive records. The start-up take-over saves the vectors and fills
 * both active tables from the ROM ones; after that makeParametersActive rewrites the current
 * drive's copy and has the BIOS read it. useRomTables restores the saved vectors, so the take-over
 * must have run before it.
 */
#include "drive/parameter_tables.h"

#include <algorithm>

#include "platform/fixed_disk.h"

namespace korvel {
namespace {

// Register 12h, with NMI kept disabled while the index is selected.
constexpr std::uint8_t CMOS_DRIVE_TYPES_INDEX = CMOS_NMI_DISABLED | CMOS_FIXED_DISK_TYPES;

// Zero means no drive in CMOS; it counts as type 1 here, so the result is 1 to 15.
std::uint8_t typeFromNibble(std::uint8_t nibble) { return nibble == 0 ? 1 : nibble; }

// Any nonzero flag disables its retries here, although the screen highlights DISABLED only for 1.
std::uint8_t controlByte(const DriveParameters& parameters) {
    std::uint8_t control = 0;
    if (parameters.heads() > 8) control |= table_control::MORE_THAN_8_HEADS;
    if (parameters.eccRetriesDisabled() != 0) control |= table_control::NO_ECC_RETRIES;
    if (parameters.retriesDisabled() != 0) control |= table_control::NO_RETRIES;
    return control;
}

}  // namespace

ActiveTablesScope::ActiveTablesScope(DriveContext& d)
    : memory_(d.memory), found_{d.memory.getVector(DRIVE_0_TABLE_VECTOR), d.memory.getVector(DRIVE_1_TABLE_VECTOR)} {
    useActiveTables(d);
}

// Restores what this object found, not the start-up vectors: inside a StartupTablesTakeOver they
// stay on the active tables.
ActiveTablesScope::~ActiveTablesScope() {
    memory_.setVector(DRIVE_0_TABLE_VECTOR, found_[0]);
    memory_.setVector(DRIVE_1_TABLE_VECTOR, found_[1]);
}

StartupTablesTakeOver::StartupTablesTakeOver(Program& p) : p_(p) {
    DriveRecords& drive = p.drive;
    MemoryService& memory = p.platform.memory;
    // Saved before useActiveTables replaces them; the reads below go through these copies to reach
    // the original tables.
    drive.savedDiskVectors = {memory.getVector(DRIVE_0_TABLE_VECTOR), memory.getVector(DRIVE_1_TABLE_VECTOR)};
    useActiveTables(p);
    for (std::size_t d = 0; d < 2; ++d) memory.read(drive.savedDiskVectors[d], drive.romTables[d].bytes);

    p.core.fixedDriveCount = p.platform.disk.getDriveParameters(FIRST_FIXED_DRIVE).driveCount;

    p.platform.cmos.writeIndex(CMOS_DRIVE_TYPES_INDEX);
    const std::uint8_t types = p.platform.cmos.readData();
    const std::uint8_t drive0Nibble = types >> 4;
    const std::uint8_t drive1Nibble = types & 0x0F;

    // Vector 41h points at drive 0's own entry of the drive-type table; type 1's lies before it.
    drive.typeTableBase = drive.savedDiskVectors[0];
    // For type 4 the base moves back three entries. A nibble of 0 is left out, as 0 - 1 would move
    // it forward by one.
    if (drive0Nibble != 0) drive.typeTableBase.offset -= static_cast<std::uint16_t>(FixedDiskParameterTable::SIZE * (drive0Nibble - 1));

    drive.driveTypes.type = {typeFromNibble(drive0Nibble), typeFromNibble(drive1Nibble)};
    drive.driveTypes.startupType = drive.driveTypes.type[0];
    drive.parameters.setTableNumber(drive.driveTypes.type[0]);

    // Through this copy, whatever makeParametersActive does not set keeps its ROM value.
    drive.activeTables = drive.romTables;
}

StartupTablesTakeOver::~StartupTablesTakeOver() { useRomTables(p_); }

void makeParametersActive(DriveContext& d) {
    DriveRecords& drive = d.drive;
    const DriveParameters& parameters = drive.parameters;
    const std::size_t index = parameters.driveIndex();

    FixedDiskParameterTable& table = drive.activeTables[index];
    table.setCylinders(parameters.cylinders());
    table.setHeads(static_cast<std::uint8_t>(parameters.heads() & 0xFF));
    table.setReducedWriteCurrentCylinder(0);
    table.setWritePrecompCylinder(parameters.writePrecompCylinder());
    table.setEccBurstLength(static_cast<std::uint8_t>(drive.eccBurstLength & 0xFF));
    table.setControl(controlByte(parameters));
    table.setLandingZone(parameters.landingZone());
    // The BIOS never takes more sectors per track than the format sector table holds, nor none.
    table.setSectorsPerTrack(parameters.sectorsPerTrackInUse());

    // Opened once the table is filled, and named so that it lives until the call below is over: a
    // temporary would put the vectors back before the BIOS reads the table.
    const ActiveTablesScope active(d);
    d.disk.initialiseDrive(biosDriveNumber(index));
}

void useActiveTables(DriveContext& d) {
    DriveRecords& drive = d.drive;
    if (!drive.activeTablesMapped) {
        for (std::size_t index = 0; index < 2; ++index)
            drive.activeTableAddress[index] = d.memory.mapProgramData(drive.activeTables[index].bytes);
        drive.activeTablesMapped = true;
    }
    d.memory.setVector(DRIVE_0_TABLE_VECTOR, drive.activeTableAddress[0]);
    d.memory.setVector(DRIVE_1_TABLE_VECTOR, drive.activeTableAddress[1]);
}

void useRomTables(DriveContext& d) {
    d.memory.setVector(DRIVE_0_TABLE_VECTOR, d.drive.savedDiskVectors[0]);
    d.memory.setVector(DRIVE_1_TABLE_VECTOR, d.drive.savedDiskVectors[1]);
}

}  // namespace korvel
