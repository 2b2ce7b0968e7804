// DOS (interrupt 21h files, drive, date, time, free space, console output) and interrupt 25h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/types.h"

namespace korvel {

struct DosDate {
    std::uint16_t year = 1980;
    std::uint8_t month = 1;
    std::uint8_t day = 1;
    std::uint8_t dayOfWeek = 0;  // 0 = Sunday
};

struct DosTime {
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint8_t hundredths = 0;
    friend constexpr bool operator==(DosTime, DosTime) = default;
};

// Function 36h: AX sectors per cluster (FFFFh for an invalid drive), BX free clusters,
// CX bytes per sector, DX total clusters.
struct FreeSpace {
    std::uint16_t sectorsPerCluster = 0xFFFF;
    std::uint16_t freeClusters = 0;
    std::uint16_t bytesPerSector = 0;
    std::uint16_t totalClusters = 0;
};

enum class SeekMethod : std::uint8_t { FROM_START = 0, FROM_CURRENT = 1, FROM_END = 2 };

// The access codes of function 3Dh (bits 0-2 of AL).
namespace dos_access {
inline constexpr std::uint8_t READ = 0;
inline constexpr std::uint8_t WRITE = 1;
inline constexpr std::uint8_t READ_WRITE = 2;
}  // namespace dos_access

// Attributes of function 3Ch.
namespace dos_attribute {
inline constexpr std::uint16_t NORMAL = 0x00;
inline constexpr std::uint16_t READ_ONLY = 0x01;
}  // namespace dos_attribute

class DosService {
public:
    virtual ~DosService() = default;

    // Paths are DOS paths ("B:NAME.EXT", "config.txt"), without their terminating NUL.
    virtual DosResult createFile(std::string_view path, std::uint16_t attribute) = 0;  // 3Ch -> handle
    virtual DosResult openFile(std::string_view path, std::uint8_t access) = 0;        // 3Dh -> handle
    virtual DosResult closeFile(std::uint16_t handle) = 0;                              // 3Eh
    virtual DosResult deleteFile(std::string_view path) = 0;                            // 41h
    virtual DosResult readFile(std::uint16_t handle, std::span<std::uint8_t> into) = 0;  // 3Fh -> count
    // 40h -> count; a write of 0 bytes sets the file's length to the file pointer.
    virtual DosResult writeFile(std::uint16_t handle, std::span<const std::uint8_t> from) = 0;
    // 42h -> the new position (DX:AX; the low 16 bits in ax, all of it in the second member).
    struct SeekResult {
        DosResult result;
        std::uint32_t position = 0;
    };
    virtual SeekResult seekFile(std::uint16_t handle, SeekMethod method, std::int32_t offset) = 0;

    virtual std::uint8_t defaultDrive() = 0;                 // 19h: 0 = A:
    virtual DosDate getDate() = 0;                           // 2Ah
    virtual DosTime getTime() = 0;                           // 2Ch
    virtual std::uint8_t setTime(DosTime time) = 0;          // 2Dh: AL 00h, or FFh when invalid
    virtual FreeSpace getFreeSpace(std::uint8_t drive) = 0;  // 36h: DL 0 = default, 1 = A:
    // Interrupt 25h: reads `count` sectors from logical sector `first` of drive (0 = A:);
    // false (carry set) when the drive does not answer.
    virtual bool absoluteDiskRead(std::uint8_t drive, std::uint16_t count, std::uint16_t first,
                                  std::span<std::uint8_t> buffer) = 0;
    virtual void displayOutput(std::uint8_t character) = 0;  // 02h
};

}  // namespace korvel
