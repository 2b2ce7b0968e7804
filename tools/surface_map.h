// A picture of a drive's surface as SVG: one cell per track (cylinders along, heads across),
// coloured by the track's format state, the lower half of a cell in a defect's colour, the
// tracks of a bad-track or error-track list outlined, with axis labels, a legend and a title.
// A marked track (flagged bad, defective or listed) is at least 4 pixels wide on any drive and
// carries a title naming its cylinder, head and what is there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/defect_list.h"
#include "platform/pc/disk_format_summary.h"
#include "platform/pc/disk_image.h"

namespace korvel::tools {

// The colours of the picture, as the README's legend gives them.
namespace map_colour {
inline constexpr const char* UNFORMATTED = "#d9d9d9";
inline constexpr const char* FORMATTED = "#8fd18f";
inline constexpr const char* SECTORS_FLAGGED = "#ffd54f";  // some sectors flagged bad
inline constexpr const char* TRACK_FLAGGED = "#ff8c00";    // every sector flagged bad
inline constexpr const char* LISTED = "#000000";           // the outline of a listed track
const char* defect(pc::DefectKind kind);
}  // namespace map_colour

struct SurfaceMapInput {
    std::string title;
    const pc::DiskImage& image;
    const pc::DefectList& defects;
    std::vector<pc::TrackPlace> listed;
    std::string listName;  // the file the listed tracks come from, empty when none
};

// What the map shows of each track, by track (cylinder x heads + head): its format state (a track
// flagged bad whole or in part by the format summary's rule), the first defect listed for it (a
// seek failure strikes every head), and the listed tracks that are on the drive.
enum class TrackState : std::uint8_t { UNFORMATTED, FORMATTED, SECTORS_FLAGGED, TRACK_FLAGGED };
struct SurfaceClasses {
    pc::DiskGeometry geometry;
    std::vector<TrackState> states;
    std::vector<std::optional<pc::DefectKind>> defects;
    std::vector<pc::TrackPlace> listed;
    std::size_t track(unsigned cylinder, unsigned head) const { return std::size_t{cylinder} * geometry.heads + head; }
};

SurfaceClasses classifySurface(const SurfaceMapInput& input);
// The picture of the classes, with the input's title and the name of its list.
std::string renderSurfaceMap(const SurfaceMapInput& input, const SurfaceClasses& classes);
// Both in turn.
std::string surfaceMapSvg(const SurfaceMapInput& input);

}  // namespace korvel::tools
