// The BIOS fixed-disk service, interrupt 13h, as the program calls it, and the hardware's facts
// that both the program and the emulation behind it rely on: the parameter table, its vectors, the
// format-track entries, the drive numbers and the interleave order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/types.h"

namespace korvel {

// A track or sector address in the interrupt 13h encoding: cylinder bits 0-7 in `cylinderByte`,
// cylinder bits 8-9 in bits 6-7 of `sectorByte`, whose bits 0-5 hold the sector number.
struct DiskAddress {
    std::uint8_t cylinderByte = 0;
    std::uint8_t sectorByte = 1;
    std::uint8_t head = 0;

    // Cylinders above 1023 wrap, as they do for every interrupt 13h caller.
    static constexpr DiskAddress of(std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector = 1) {
        return DiskAddress{static_cast<std::uint8_t>(cylinder & 0xFF),
                           static_cast<std::uint8_t>(((cylinder >> 2) & 0xC0) | (sector & 0x3F)), head};
    }
    constexpr std::uint16_t cylinder() const {
        return static_cast<std::uint16_t>(cylinderByte | ((sectorByte & 0xC0) << 2));
    }
    constexpr std::uint8_t sector() const { return sectorByte & 0x3F; }
};

// AT BIOS fixed-disk status codes (AH after the call).
namespace disk_status {
inline constexpr std::uint8_t OK = 0x00;
inline constexpr std::uint8_t BAD_COMMAND = 0x01;
inline constexpr std::uint8_t ADDRESS_MARK_NOT_FOUND = 0x02;
inline constexpr std::uint8_t RECORD_NOT_FOUND = 0x04;
inline constexpr std::uint8_t RESET_FAILED = 0x05;
inline constexpr std::uint8_t BAD_SECTOR = 0x0A;  // sector formatted with the bad flag
inline constexpr std::uint8_t BAD_TRACK = 0x0B;
inline constexpr std::uint8_t UNCORRECTABLE_ECC = 0x10;
inline constexpr std::uint8_t CORRECTED_ECC = 0x11;
inline constexpr std::uint8_t CONTROLLER_FAILURE = 0x20;
inline constexpr std::uint8_t SEEK_FAILED = 0x40;
inline constexpr std::uint8_t TIME_OUT = 0x80;
inline constexpr std::uint8_t DRIVE_NOT_READY = 0xAA;
inline constexpr std::uint8_t UNDEFINED_ERROR = 0xBB;
inline constexpr std::uint8_t WRITE_FAULT = 0xCC;
}  // namespace disk_status

// Bytes in one sector and the most sectors one track holds on an AT drive.
inline constexpr std::size_t SECTOR_BYTES = 512;
inline constexpr std::size_t MAX_SECTORS_PER_TRACK = 17;

// The BIOS numbers fixed drives from 80h: drive index 0 is 80h, index 1 is 81h.
inline constexpr std::uint8_t FIRST_FIXED_DRIVE = 0x80;
constexpr std::uint8_t biosDriveNumber(std::size_t index) {
    return static_cast<std::uint8_t>(FIRST_FIXED_DRIVE + index);
}

// Vectors 41h and 46h point at the parameter tables of drives 80h and 81h.
inline constexpr std::uint8_t DRIVE_0_TABLE_VECTOR = 0x41;
inline constexpr std::uint8_t DRIVE_1_TABLE_VECTOR = 0x46;
constexpr std::uint8_t tableVector(std::size_t index) { return index == 0 ? DRIVE_0_TABLE_VECTOR : DRIVE_1_TABLE_VECTOR; }

// Bits of the parameter table's control byte.
namespace table_control {
inline constexpr std::uint8_t MORE_THAN_8_HEADS = 0x08;
inline constexpr std::uint8_t NO_ECC_RETRIES = 0x40;
inline constexpr std::uint8_t NO_RETRIES = 0x80;
}  // namespace table_control

// The 16-byte IBM AT fixed-disk parameter table, as the ROM drive-type table and the tables that
// vectors 41h and 46h point at hold it.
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

    std::array<std::uint8_t, SIZE> bytes{};

    std::uint16_t cylinders() const { return word(CYLINDERS); }
    void setCylinders(std::uint16_t value) { setWord(CYLINDERS, value); }
    std::uint8_t heads() const { return bytes[HEADS]; }
    void setHeads(std::uint8_t value) { bytes[HEADS] = value; }
    std::uint16_t reducedWriteCurrentCylinder() const { return word(REDUCED_WRITE_CURRENT_CYLINDER); }
    void setReducedWriteCurrentCylinder(std::uint16_t value) { setWord(REDUCED_WRITE_CURRENT_CYLINDER, value); }
    std::uint16_t writePrecompCylinder() const { return word(WRITE_PRECOMP_CYLINDER); }
    void setWritePrecompCylinder(std::uint16_t value) { setWord(WRITE_PRECOMP_CYLINDER, value); }
    std::uint8_t eccBurstLength() const { return bytes[ECC_BURST_LENGTH]; }
    void setEccBurstLength(std::uint8_t value) { bytes[ECC_BURST_LENGTH] = value; }
    std::uint8_t control() const { return bytes[CONTROL]; }
    void setControl(std::uint8_t value) { bytes[CONTROL] = value; }
    std::uint16_t landingZone() const { return word(LANDING_ZONE); }
    void setLandingZone(std::uint16_t value) { setWord(LANDING_ZONE, value); }
    std::uint8_t sectorsPerTrack() const { return bytes[SECTORS_PER_TRACK]; }
    void setSectorsPerTrack(std::uint8_t value) { bytes[SECTORS_PER_TRACK] = value; }

    // Both kinds of controller retry are on unless the control byte turns one of them off.
    bool retries() const { return (control() & (table_control::NO_RETRIES | table_control::NO_ECC_RETRIES)) == 0; }

private:
    std::uint16_t word(std::size_t offset) const { return readLittleEndian16(std::span(bytes).subspan(offset)); }
    void setWord(std::size_t offset, std::uint16_t value) { writeLittleEndian16(std::span(bytes).subspan(offset), value); }
};
static_assert(sizeof(FixedDiskParameterTable) == FixedDiskParameterTable::SIZE);

// Function 05h takes one 2-byte entry per sector position: the flag, then the sector number.
inline constexpr std::size_t FORMAT_ENTRY_BYTES = 2;
namespace format_flag {
inline constexpr std::uint8_t GOOD = 0x00;
inline constexpr std::uint8_t BAD = 0x80;  // the sector is formatted bad: reading it gives 0Ah
constexpr bool isBad(std::uint8_t flag) { return (flag & BAD) != 0; }
}  // namespace format_flag

struct FormatEntry {
    std::uint8_t flag = format_flag::GOOD;
    std::uint8_t sector = 0;
};
constexpr FormatEntry formatEntry(std::span<const std::uint8_t> table, std::size_t position) {
    return FormatEntry{table[FORMAT_ENTRY_BYTES * position], table[FORMAT_ENTRY_BYTES * position + 1]};
}

// An interleave with an order of its own for `count` sectors: 1 to count - 1.
constexpr bool interleaveInRange(std::size_t interleave, std::size_t count) { return interleave >= 1 && interleave < count; }

// The sector numbers 1 to count (at most 17) in rotational order for an interleave: each next
// number `interleave` positions on, moved to the next free position when that one is taken. An
// interleave of 0, or of the sector count or more, has no order of its own: sectors follow in turn.
constexpr std::array<std::uint8_t, MAX_SECTORS_PER_TRACK> interleaveOrder(std::size_t count, std::size_t interleave) {
    std::array<std::uint8_t, MAX_SECTORS_PER_TRACK> order{};
    if (count > MAX_SECTORS_PER_TRACK) count = MAX_SECTORS_PER_TRACK;
    if (!interleaveInRange(interleave, count)) interleave = 1;
    std::size_t position = 0;
    for (std::size_t sector = 1; sector <= count; ++sector) {
        while (order[position] != 0) position = (position + 1) % count;
        order[position] = static_cast<std::uint8_t>(sector);
        position = (position + interleave) % count;
    }
    return order;
}

// Interrupt 13h. Every call names a drive (80h, 81h) and returns the status byte (AH); the carry
// flag is set exactly when the status is not 00h, so it is not returned separately.
class FixedDiskService {
public:
    virtual ~FixedDiskService() = default;

    virtual std::uint8_t reset(std::uint8_t drive) = 0;  // 00h
    // 02h: reads `count` sectors from `at` into `buffer` (at least count x 512 bytes).
    virtual std::uint8_t readSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                     std::span<std::uint8_t> buffer) = 0;
    // 03h: writes `count` sectors from `buffer`.
    virtual std::uint8_t writeSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                      std::span<const std::uint8_t> buffer) = 0;
    // 03h as a write-back: `buffer` holds, unchanged, what the call just before (readSectors of the
    // same drive, `at` and `count`) brought into it. It does and reports what writeSectors does;
    // an emulated drive may leave unwritten the bytes its image already holds.
    virtual std::uint8_t writeBackSectors(std::uint8_t drive, DiskAddress at, std::uint8_t count,
                                          std::span<const std::uint8_t> buffer) {
        return writeSectors(drive, at, count, buffer);
    }
    virtual std::uint8_t verifySectors(std::uint8_t drive, DiskAddress at, std::uint8_t count) = 0;  // 04h
    // 05h: formats the track at `at` from `table`, one 2-byte entry per sector position
    // (flag 00h good or 80h bad, then the sector number); `interleave` is AL.
    virtual std::uint8_t formatTrack(std::uint8_t drive, DiskAddress at, std::uint8_t interleave,
                                     std::span<const std::uint8_t> table) = 0;
    // 08h: the status, and DL = the number of fixed drives installed.
    struct DriveParametersResult {
        std::uint8_t status = 0;
        std::uint8_t driveCount = 0;
    };
    virtual DriveParametersResult getDriveParameters(std::uint8_t drive) = 0;
    virtual std::uint8_t initialiseDrive(std::uint8_t drive) = 0;          // 09h
    virtual std::uint8_t seek(std::uint8_t drive, DiskAddress at) = 0;     // 0Ch
    virtual std::uint8_t testDriveReady(std::uint8_t drive) = 0;           // 10h
    virtual std::uint8_t recalibrate(std::uint8_t drive) = 0;              // 11h
    // Not a function of the AT: the drive keeps everything the calls so far did (an emulated drive
    // may hold work back to do it in larger pieces), so that it lasts whatever happens next. The end
    // of a run calls it: what the screen then reports is what the drive holds. 00h, or 01h for a
    // drive not installed.
    virtual std::uint8_t syncDrive(std::uint8_t drive) = 0;
};

}  // namespace korvel
