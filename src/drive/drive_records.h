// The shared records of the drive parameters, the fixed-disk parameter tables, the format sector
// table, the parameter screen's quick-test switch and head parking.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/fixed_disk.h"

namespace korvel {

// Highest drive type the BIOS drive-type table is read for.
inline constexpr std::uint16_t MAX_TABLE_NUMBER = 15;
// Entries of the format sector table: one per sector slot of an AT track.
inline constexpr std::size_t FORMAT_TABLE_ENTRIES = MAX_SECTORS_PER_TRACK;
// The counts that the quick-test switch puts in force.
inline constexpr std::uint16_t QUICK_TEST_FORMATS = 1;
inline constexpr std::uint16_t QUICK_TEST_VERIFIES = 1;

// The working parameter set of the current drive; a .DPR file holds exactly these 40 bytes.
struct DriveParameters {
    static constexpr std::size_t SIZE = 40;
    enum Offset : std::size_t {
        CURRENT_DRIVE = 0,
        RETRIES_DISABLED = 1,
        ECC_RETRIES_DISABLED = 2,
        SECTORS_PER_TRACK = 3,
        WEDGE_SWITCH = 5,
        FORMAT_COUNT = 7,
        VERIFIES_PER_FORMAT = 9,
        INTERLEAVE = 11,
        START_CYLINDER = 13,
        CYLINDERS = 15,
        HEADS = 17,
        LANDING_ZONE = 19,
        WRITE_PRECOMP_CYLINDER = 21,
        TABLE_NUMBER = 23,
        RESERVED = 25,  // 15 bytes carried unchanged
    };

    // The values before start-up replaces them.
    std::array<std::uint8_t, SIZE> bytes{0, 1, 1, 17, 0, 1, 0, 3, 0, 2, 0, 2, 0, 0, 0,
                                         306 & 0xFF, 306 >> 8, 4, 0};

    std::uint8_t currentDrive() const { return bytes[CURRENT_DRIVE]; }
    void setCurrentDrive(std::uint8_t value) { bytes[CURRENT_DRIVE] = value; }
    std::uint8_t retriesDisabled() const { return bytes[RETRIES_DISABLED]; }
    void setRetriesDisabled(std::uint8_t value) { bytes[RETRIES_DISABLED] = value; }
    std::uint8_t eccRetriesDisabled() const { return bytes[ECC_RETRIES_DISABLED]; }
    void setEccRetriesDisabled(std::uint8_t value) { bytes[ECC_RETRIES_DISABLED] = value; }

    std::uint16_t sectorsPerTrack() const { return word(SECTORS_PER_TRACK); }
    void setSectorsPerTrack(std::uint16_t value) { setWord(SECTORS_PER_TRACK, value); }
    // The sectors per track the drive's tables, formats and transfers use: the value, kept within
    // the 17 an AT track holds; 0, which no AT drive has (a parameter file may bring it), counts
    // as the AT's 17, so that a format never leaves tracks without sectors.
    std::uint8_t sectorsPerTrackInUse() const {
        const std::uint16_t value = sectorsPerTrack();
        return static_cast<std::uint8_t>(value == 0 ? MAX_SECTORS_PER_TRACK
                                                    : std::min<std::size_t>(value, MAX_SECTORS_PER_TRACK));
    }
    std::uint16_t wedgeSwitch() const { return word(WEDGE_SWITCH); }
    void setWedgeSwitch(std::uint16_t value) { setWord(WEDGE_SWITCH, value); }
    std::uint16_t formatCount() const { return word(FORMAT_COUNT); }
    void setFormatCount(std::uint16_t value) { setWord(FORMAT_COUNT, value); }
    std::uint16_t verifiesPerFormat() const { return word(VERIFIES_PER_FORMAT); }
    void setVerifiesPerFormat(std::uint16_t value) { setWord(VERIFIES_PER_FORMAT, value); }
    std::uint16_t interleave() const { return word(INTERLEAVE); }
    void setInterleave(std::uint16_t value) { setWord(INTERLEAVE, value); }
    std::uint16_t startCylinder() const { return word(START_CYLINDER); }
    void setStartCylinder(std::uint16_t value) { setWord(START_CYLINDER, value); }
    std::uint16_t cylinders() const { return word(CYLINDERS); }
    void setCylinders(std::uint16_t value) { setWord(CYLINDERS, value); }
    std::uint16_t heads() const { return word(HEADS); }
    void setHeads(std::uint16_t value) { setWord(HEADS, value); }
    std::uint16_t landingZone() const { return word(LANDING_ZONE); }
    void setLandingZone(std::uint16_t value) { setWord(LANDING_ZONE, value); }
    std::uint16_t writePrecompCylinder() const { return word(WRITE_PRECOMP_CYLINDER); }
    void setWritePrecompCylinder(std::uint16_t value) { setWord(WRITE_PRECOMP_CYLINDER, value); }
    std::uint16_t tableNumber() const { return word(TABLE_NUMBER); }
    void setTableNumber(std::uint16_t value) { setWord(TABLE_NUMBER, value); }

    // The record's own drive slot (0 or 1): a value above 1 from a file or a command is drive 1.
    std::size_t driveIndex() const { return currentDrive() == 0 ? 0 : 1; }

    std::uint16_t word(std::size_t offset) const { return readLittleEndian16(std::span(bytes).subspan(offset)); }
    void setWord(std::size_t offset, std::uint16_t value) { writeLittleEndian16(std::span(bytes).subspan(offset), value); }
};
static_assert(sizeof(DriveParameters) == DriveParameters::SIZE);

// The copy taken once at start-up, after drive 0's parameters were loaded; Alt-D puts it back.
using SavedDriveParameters = DriveParameters;

// The drive type (1 to 15) in force per drive, and drive 0's type at start-up.
struct DriveTypes {
    std::array<std::uint8_t, 2> type{1, 1};
    std::uint8_t startupType = 1;
};

// One table per drive; the pair is one 32-byte block (the ROM pair is copied to the active pair whole).
using ParameterTablePair = std::array<FixedDiskParameterTable, 2>;
static_assert(sizeof(ParameterTablePair) == 2 * FixedDiskParameterTable::SIZE);

// Cylinders and heads of a drive's drive-type entry at start-up: what parking moves the heads by.
struct ParkGeometry {
    std::uint16_t cylinders = 0;
    std::uint16_t heads = 0;
};

// The sector table the format-track service takes, one entry per sector slot of an AT track.
struct FormatSectorTable {
    static constexpr std::size_t SIZE = FORMAT_ENTRY_BYTES * FORMAT_TABLE_ENTRIES;

    std::array<std::uint8_t, SIZE> bytes{};

    std::uint8_t flag(std::size_t entry) const { return formatEntry(bytes, entry).flag; }
    void setFlag(std::size_t entry, std::uint8_t value) { bytes[FORMAT_ENTRY_BYTES * entry] = value; }
    std::uint8_t sectorNumber(std::size_t entry) const { return formatEntry(bytes, entry).sector; }
    void setSectorNumber(std::size_t entry, std::uint8_t value) { bytes[FORMAT_ENTRY_BYTES * entry + 1] = value; }
};
static_assert(sizeof(FormatSectorTable) == FormatSectorTable::SIZE);

// The quick-test switch and the normal counts it puts back when switched off.
struct QuickTestState {
    bool on = false;
    std::uint16_t normalFormatCount = 0;
    std::uint16_t normalVerifiesPerFormat = 0;
};

struct DriveRecords {
    DriveParameters parameters;
    SavedDriveParameters savedParameters;
    DriveTypes driveTypes;

    ParameterTablePair romTables{};     // what vectors 41h and 46h pointed at on start-up
    ParameterTablePair activeTables{};  // the program's own: the only tables it points the vectors at
    std::array<FarPointer, 2> savedDiskVectors{};  // vectors 41h and 46h as found at start-up
    FarPointer typeTableBase{};                    // entry of type 1 of the BIOS drive-type table

    // From the drive-type entry last loaded.
    std::uint16_t romSectorsPerTrack = 0;
    std::uint16_t romWedgeSwitch = 0;
    std::uint16_t eccBurstLength = 0;

    std::array<ParkGeometry, 2> parkGeometry{};
    std::uint8_t biosDrive = FIRST_FIXED_DRIVE;  // the drive that reset, seek and test operations address

    FormatSectorTable formatSectorTable;
    QuickTestState quickTest;

    // Where the active tables are addressable for the BIOS, once mapped.
    std::array<FarPointer, 2> activeTableAddress{};
    bool activeTablesMapped = false;
};

}  // namespace korvel
