// The BIOS fixed-disk service, interrupt 13h, as the program calls it.
#pragma once

#include <cstdint>
#include <span>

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
};

}  // namespace korvel
