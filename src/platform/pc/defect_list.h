// A drive's physical defects, as its human-editable defect list states them: one a line,
// `CYLINDER HEAD SECTOR KIND [SHARE]`, SECTOR a number or `*` for the whole track, `#` a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/disk_geometry.h"
#include "platform/outcome.h"

namespace korvel::pc {

enum class DefectKind : std::uint8_t {
    ECC,           // uncorrectable data error, 10h
    CORRECTED,     // corrected data error, 11h
    IDNF,          // ID not found, 04h
    AMNF,          // data address mark not found, 02h
    SEEK,          // seek failure at the cylinder, 40h (all heads)
    NOFORMAT,      // the track cannot be formatted: the format call fails with CCh
    TIMEOUT,       // 80h
    STATUS,        // the given status on every call
    INTERMITTENT,  // 10h on the given share of tries
};

inline constexpr std::uint8_t WHOLE_TRACK = 0;  // `*` for SECTOR
inline constexpr std::uint8_t ALL_HEADS = 0xFF;  // `*` for HEAD (seek failures)

struct Defect {
    std::uint16_t cylinder = 0;
    std::uint8_t head = 0;
    std::uint8_t sector = WHOLE_TRACK;
    DefectKind kind = DefectKind::ECC;
    std::uint8_t status = 0;  // STATUS: the status given
    double share = 0;         // INTERMITTENT: the share of tries that fail, 0 to 1

    bool wholeTrack() const { return sector == WHOLE_TRACK; }
    friend bool operator==(const Defect&, const Defect&) = default;
};

using DefectList = std::vector<Defect>;

std::string_view defectKindName(DefectKind kind);
// The status a defect of this kind gives when it strikes.
std::uint8_t defectStatus(const Defect& defect);

// The most lines a defect list may have: far more than a drive has tracks to list.
inline constexpr std::size_t DEFECT_LIST_MAX_LINES = 100000;

// Parses a defect list of at most DEFECT_LIST_MAX_LINES lines. Defects must lie on a drive of
// `geometry`. On a problem: the file (`fileName`), the line and what is wrong.
Outcome<DefectList> parseDefectList(std::string_view text, std::string_view fileName, const DiskGeometry& geometry);

// The list in its text form, one defect a line, as parseDefectList reads it back.
std::string formatDefectList(const DefectList& defects);

}  // namespace korvel::pc
