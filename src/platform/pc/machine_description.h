// What one emulated PC/AT is made of, as the machine directory's description file says: the
// display adapter, the fixed drives (geometry, CMOS type, how the maker left them, whether they
// respond, image and defect files), the seed of its faults, and the directories of drives A: to D:.
//
// The file is text, one `KEY = VALUE` a line, `#` starting a comment:
//   adapter = colour | monochrome
//   seed = N
//   driveN.geometry = CYLINDERSxHEADS[xSECTORS]     (N 0 or 1; 17 sectors unless given)
//   driveN.cmos-type = 1 to 15
//   driveN.factory-format = interleave I | unformatted
//   driveN.responding = yes | no
//   driveN.image = FILE            driveN.defects = FILE (optional)
//   driveN.spindle-rpm = 3600  driveN.seek-track-to-track = 10 ms  ... (optional: the drive's
//     timing model, drive_timing_keys.h; a key left out keeps the period AT drive's value)
//   drive-a = DIRECTORY  ...  drive-d = DIRECTORY  (optional; no directory, no drive)
// Files and directories are named relative to the machine directory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/disk_geometry.h"
#include "platform/pc/drive_timing.h"
#include "platform/outcome.h"
#include "platform/pc/video_adapter.h"

namespace korvel::pc {

struct DriveDescription {
    DiskGeometry geometry;
    std::uint8_t cmosType = 1;
    std::optional<std::uint8_t> factoryInterleave;  // formatted by the maker at this interleave
    bool responding = true;
    std::string image;
    std::string defects;  // empty: no defect list
    DriveTimingParameters timing;
    // An image attached where it stands (named by absolute path): the name its format state takes
    // in the machine directory. Empty for the machine's own image, whose state lies beside it.
    std::string formatState = {};
    friend bool operator==(const DriveDescription&, const DriveDescription&) = default;
};

inline constexpr std::size_t DOS_DRIVES = 4;  // A: to D:

struct MachineDescription {
    AdapterKind adapter = AdapterKind::COLOUR;
    std::uint64_t seed = 1;
    std::array<std::optional<DriveDescription>, 2> drives;
    std::array<std::string, DOS_DRIVES> dosDrives;  // empty: the drive has no directory
    friend bool operator==(const MachineDescription&, const MachineDescription&) = default;

    unsigned installedDrives() const { return drives[1] ? 2 : drives[0] ? 1 : 0; }
    // CMOS register 12h: drive 0's type in the high nibble, drive 1's in the low one.
    std::uint8_t cmosFixedDiskTypes() const;
};

// `CYLINDERSxHEADS` or `CYLINDERSxHEADSxSECTORS` within the AT's limits, or what is wrong.
Outcome<DiskGeometry> parseGeometry(std::string_view text);
std::string geometryText(const DiskGeometry& geometry);

// The description, or the line of `fileName` that is wrong and what is wrong with it.
Outcome<MachineDescription> parseMachineDescription(std::string_view text, std::string_view fileName);
std::string formatMachineDescription(const MachineDescription& description);

}  // namespace korvel::pc
