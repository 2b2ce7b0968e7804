// A picture of a drive's surface as SVG: one cell per track (cylinders along, heads across),
// coloured by the track's format state, the lower half of a cell in a defect's colour, the
// tracks of a bad-track or error-track list outlined, with axis labels, a legend and a title.
#pragma once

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

std::string surfaceMapSvg(const SurfaceMapInput& input);

}  // namespace korvel::tools
