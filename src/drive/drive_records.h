// The shared records of the drive parameters, the fixed-disk parameter tables, the format sector
// table, the parameter screen's quick-test switch and head parking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace korvel {

// Unsigned 16-bit values in the byte records below are stored low byte first.
constexpr std::uint16_t readLittleEndian16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
constexpr void writeLittleEndian16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Highest drive type the BIOS drive-type table is read for.
inline constexpr std::uint16_t MAX_TABLE_NUMBER = 15;
// Entries of the format sector table: one per sector slot of an AT track.
inline constexpr std::size_t FORMAT_TABLE_ENTRIES = 17;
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

    std::uint16_t word(std::size_t offset) const { return readLittleEndian16(&bytes[offset]); }
    void setWord(std::size_t offset, std::uint16_t value) { writeLittleEndian16(&bytes[offset], value); }
};
static_assert(sizeof(DriveParameters) == DriveParameters::SIZE);

// The copy taken once at start-up, after drive 0's parameters were loaded; Alt-D puts it back.
using SavedDriveParameters = DriveParameters;

// The drive type (1 to 15) in force per drive, and drive 0's type at start-up.
struct DriveTypes {
    std::array<std::uint8_t, 2> type{1, 1};
    std::uint8_t startupType = 1;
};

// The 16-byte IBM AT fixed-disk parameter table, as the drive-type table and the BIOS vectors hold it.
struct FixedDiskParameterTable {
    static constexpr std::size_t SIZE = 16;
    enum Offset : std::size_t {
        CYLINDERS = 0,
        HEADS = 2,
        REDUCED_WRITE_CURRENT_CYLINDER = 3,
        WRITE_PRECOMP_CYLINDER = 5,
        ECC_BURST_LENGTH = 7,
        CONTROL = 8,
        STANDARD_TIME_OUT = 9,
        FORMAT_TIME_OUT = 10,
        CHECK_DRIVE_TIME_OUT = 11,
        LANDING_ZONE = 12,
        SECTORS_PER_TRACK = 14,
        RESERVED = 15,
    };
    // Control-byte bits the program writes into its own tables.
    static constexpr std::uint8_t CONTROL_MORE_THAN_8_HEADS = 0x08;
    static constexpr std::uint8_t CONTROL_NO_ECC_RETRIES = 0x40;
    static constexpr std::uint8_t CONTROL_NO_RETRIES = 0x80;

    std::array<std::uint8_t, SIZE> bytes{};

    std::uint16_t cylinders() const { return readLittleEndian16(&bytes[CYLINDERS]); }
    void setCylinders(std::uint16_t value) { writeLittleEndian16(&bytes[CYLINDERS], value); }
    std::uint8_t heads() const { return bytes[HEADS]; }
    void setHeads(std::uint8_t value) { bytes[HEADS] = value; }
    std::uint16_t reducedWriteCurrentCylinder() const {
        return readLittleEndian16(&bytes[REDUCED_WRITE_CURRENT_CYLINDER]);
    }
    void setReducedWriteCurrentCylinder(std::uint16_t value) {
        writeLittleEndian16(&bytes[REDUCED_WRITE_CURRENT_CYLINDER], value);
    }
    std::uint16_t writePrecompCylinder() const { return readLittleEndian16(&bytes[WRITE_PRECOMP_CYLINDER]); }
    void setWritePrecompCylinder(std::uint16_t value) {
        writeLittleEndian16(&bytes[WRITE_PRECOMP_CYLINDER], value);
    }
    std::uint8_t eccBurstLength() const { return bytes[ECC_BURST_LENGTH]; }
    void setEccBurstLength(std::uint8_t value) { bytes[ECC_BURST_LENGTH] = value; }
    std::uint8_t control() const { return bytes[CONTROL]; }
    void setControl(std::uint8_t value) { bytes[CONTROL] = value; }
    std::uint16_t landingZone() const { return readLittleEndian16(&bytes[LANDING_ZONE]); }
    void setLandingZone(std::uint16_t value) { writeLittleEndian16(&bytes[LANDING_ZONE], value); }
    std::uint8_t sectorsPerTrack() const { return bytes[SECTORS_PER_TRACK]; }
    void setSectorsPerTrack(std::uint8_t value) { bytes[SECTORS_PER_TRACK] = value; }
};
static_assert(sizeof(FixedDiskParameterTable) == FixedDiskParameterTable::SIZE);

// One table per drive; the pair is one 32-byte block (the ROM pair is copied to the active pair whole).
using ParameterTablePair = std::array<FixedDiskParameterTable, 2>;
static_assert(sizeof(ParameterTablePair) == 2 * FixedDiskParameterTable::SIZE);

// Cylinders and heads of a drive's drive-type entry at start-up: what parking moves the heads by.
struct ParkGeometry {
    std::uint16_t cylinders = 0;
    std::uint16_t heads = 0;
};

// The sector table the format-track service takes: per sector position a flag (00h good,
// 80h bad) and the sector number.
struct FormatSectorTable {
    static constexpr std::size_t SIZE = 2 * FORMAT_TABLE_ENTRIES;
    static constexpr std::uint8_t GOOD = 0x00;
    static constexpr std::uint8_t BAD = 0x80;

    std::array<std::uint8_t, SIZE> bytes{};

    std::uint8_t flag(std::size_t entry) const { return bytes[2 * entry]; }
    void setFlag(std::size_t entry, std::uint8_t value) { bytes[2 * entry] = value; }
    std::uint8_t sectorNumber(std::size_t entry) const { return bytes[2 * entry + 1]; }
    void setSectorNumber(std::size_t entry, std::uint8_t value) { bytes[2 * entry + 1] = value; }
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
    std::uint8_t biosDrive = 0x80;  // the drive that reset, seek and test operations address

    FormatSectorTable formatSectorTable;
    QuickTestState quickTest;

    // Where the active tables are addressable for the BIOS, once mapped.
    std::array<FarPointer, 2> activeTableAddress{};
    bool activeTablesMapped = false;
};

}  // namespace korvel
