/*
 * Draws a disk's surface as an SVG picture with one cell per track, in two stages. Classifying
 * reduces the image, the defect list and the listed tracks to one state and at most one defect
 * kind per track; rendering then draws from those classes and takes only the titles from the
 * input. All per-track tables share the index that classes.track() gives, and all positions come
 * from one Layout. Later SVG elements cover earlier ones, so the order of writing matters: track
 * cells, marks, outlines, then axes and legend.
 */
#include "surface_map.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>

namespace korvel::tools {

namespace {

// The switch has no default, so a compiler can warn when a new state lacks a colour; the return
// after it serves values outside the enumeration.
const char* stateColour(TrackState state) {
    switch (state) {
        case TrackState::UNFORMATTED: return map_colour::UNFORMATTED;
        case TrackState::FORMATTED: return map_colour::FORMATTED;
        case TrackState::SECTORS_FLAGGED: return map_colour::SECTORS_FLAGGED;
        case TrackState::TRACK_FLAGGED: return map_colour::TRACK_FLAGGED;
    }
    return map_colour::UNFORMATTED;
}

const char* stateName(TrackState state) {
    switch (state) {
        case TrackState::UNFORMATTED: return "not formatted";
        case TrackState::FORMATTED: return "formatted";
        case TrackState::SECTORS_FLAGGED: return "sectors flagged bad";
        case TrackState::TRACK_FLAGGED: return "track flagged bad";
    }
    return "";
}

// Sets which kinds the legend shows and in what order, and its size goes into the picture's
// height. A new kind needs an entry here as well as a colour in map_colour::defect.
constexpr std::array<pc::DefectKind, 9> DEFECT_KINDS{
    pc::DefectKind::ECC,     pc::DefectKind::CORRECTED, pc::DefectKind::IDNF,   pc::DefectKind::AMNF,        pc::DefectKind::SEEK,
    pc::DefectKind::NOFORMAT, pc::DefectKind::TIMEOUT,  pc::DefectKind::STATUS, pc::DefectKind::INTERMITTENT,
};

// The picture's measures: cells at least 2 pixels wide and the surface about 1230 across,
// rows 12 to 32 pixels high and the surface about 190 down, whatever the geometry.
struct Layout {
    unsigned cellWidth, cellHeight, left = 64, top = 64, width, legendTop, height;
    // Declared after the cell sizes on purpose: members are initialised in order of declaration,
    // and these two are computed from cellWidth and cellHeight.
    unsigned plotWidth, plotHeight;
    static constexpr unsigned LEGEND_ITEM = 200;
    static constexpr unsigned LEGEND_ROW = 20;

    // Needs at least one cylinder and one head, as it divides by both. For 615 cylinders and 4
    // heads a cell is 1230 / 615 = 2 wide, and 192 / 4 = 48 is cut to 32 high, giving a surface of
    // 1230 by 128. With 1024 cylinders the quotient is 1, so the minimum of 2 makes the surface
    // 2048 wide.
    explicit Layout(const pc::DiskGeometry& geometry, std::size_t legendItems)
        : cellWidth(std::max(2u, 1230u / geometry.cylinders)),
          cellHeight(std::clamp(192u / geometry.heads, 12u, 32u)),
          width(0), legendTop(0), height(0), plotWidth(cellWidth * geometry.cylinders),
          plotHeight(cellHeight * geometry.heads) {
        // The second term keeps room for four legend items in a row when the surface is narrow.
        // The 615 by 4 drive gets 64 + 1230 + 24 = 1318.
        width = std::max(left + plotWidth + 24, 4 * LEGEND_ITEM + left);
        legendTop = top + plotHeight + 48;
        const unsigned perRow = (width - left) / LEGEND_ITEM;
        // Rounds the number of legend rows up: at width 1318 there are 1254 / 200 = 6 items to a
        // row, so 14 items take 3 rows, and the height is 240 + 60 + 12 = 312.
        height = legendTop + static_cast<unsigned>((legendItems + perRow - 1) / perRow) * LEGEND_ROW + 12;
    }
    unsigned x(unsigned cylinder) const { return left + cylinder * cellWidth; }
    unsigned y(unsigned head) const { return top + head * cellHeight; }
};

// Makes text fit for both element content and quoted attributes. Control characters other than tab
// are dropped, line breaks included, since XML 1.0 forbids most of them even when escaped. The
// cast keeps UTF-8 bytes from 0x80 up, which would compare as negative where char is signed.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
    return out;
}

}  // namespace

// The marks and the legend both take their colours from here, so they cannot disagree; black
// stands for a value outside the enumeration.
const char* map_colour::defect(pc::DefectKind kind) {
    switch (kind) {
        case pc::DefectKind::ECC: return "#d62728";
        case pc::DefectKind::CORRECTED: return "#e377c2";
        case pc::DefectKind::IDNF: return "#9467bd";
        case pc::DefectKind::AMNF: return "#1f77b4";
        case pc::DefectKind::SEEK: return "#17becf";
        case pc::DefectKind::NOFORMAT: return "#8c564b";
        case pc::DefectKind::TIMEOUT: return "#2f4f4f";
        case pc::DefectKind::STATUS: return "#000080";
        case pc::DefectKind::INTERMITTENT: return "#bcbd22";
    }
    return "#000000";
}

// Passes run from the weakest state to the strongest and each overwrites the one before, so a
// track with both a flagged sector and a track flag ends as TRACK_FLAGGED. Swapping the loops
// would hide the stronger state.
SurfaceClasses classifySurface(const SurfaceMapInput& input) {
    SurfaceClasses classes{input.image.geometry(), {}, {}, {}};
    const pc::DiskGeometry& geometry = classes.geometry;
    classes.states.assign(geometry.tracks(), TrackState::UNFORMATTED);
    // The image's track numbers and classes.track() must count tracks in the same order, as both
    // index the states.
    for (std::uint32_t track = 0; track < geometry.tracks(); ++track) {
        if (input.image.track(track).isFormatted()) classes.states[track] = TrackState::FORMATTED;
    }
    const pc::FormatSummary summary = pc::summariseFormat(input.image);
    for (const pc::SectorPlace& sector : summary.badSectors) {
        classes.states[classes.track(sector.cylinder, sector.head)] = TrackState::SECTORS_FLAGGED;
    }
    for (const pc::TrackPlace& track : summary.badTracks) {
        classes.states[classes.track(track.cylinder, track.head)] = TrackState::TRACK_FLAGGED;
    }
    classes.defects.assign(geometry.tracks(), std::nullopt);
    for (const pc::Defect& defect : input.defects) {
        for (unsigned head = 0; head < geometry.heads; ++head) {
            // A defect beyond the last cylinder is ignored, since its index would fall outside the
            // table. One that names every head passes for each head in turn and marks the whole
            // cylinder.
            if (defect.cylinder >= geometry.cylinders || (defect.head != pc::ALL_HEADS && defect.head != head)) continue;
            auto& mark = classes.defects[classes.track(defect.cylinder, head)];
            // The first defect in list order gives a track its colour; later ones on the same
            // track do not show on the map.
            if (!mark) mark = defect.kind;
        }
    }
    for (const pc::TrackPlace& track : input.listed) {
        // Places outside the geometry are dropped here, because rendering indexes its tables with
        // them unchecked. The count in the picture's heading is therefore of the tracks kept, with
        // repeats counted.
        if (track.cylinder < geometry.cylinders && track.head < geometry.heads) classes.listed.push_back(track);
    }
    return classes;
}

// Expects the classes made from this same input. Text that comes from the input goes through
// escaped() before it enters the document.
std::string renderSurfaceMap(const SurfaceMapInput& input, const SurfaceClasses& classes) {
    const pc::DiskGeometry& geometry = classes.geometry;
    const auto index = [&](unsigned cylinder, unsigned head) { return classes.track(cylinder, head); };
    const std::vector<TrackState>& states = classes.states;
    const std::vector<std::optional<pc::DefectKind>>& defects = classes.defects;

    // The 5 stands for the four track states and the listed-track sample; together with the defect
    // kinds it must match the number of entry() calls at the end, or the height will not fit the
    // legend.
    const std::size_t legendItems = 5 + DEFECT_KINDS.size();
    const Layout layout(geometry, legendItems);
    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << layout.width << "\" height=\"" << layout.height
        << "\" viewBox=\"0 0 " << layout.width << " " << layout.height
        << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n"
        << "<title>" << escaped(input.title) << "</title>\n"
        << "<rect width=\"" << layout.width << "\" height=\"" << layout.height << "\" fill=\"#ffffff\"/>\n"
        << "<text x=\"" << layout.left << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" << escaped(input.title)
        << "</text>\n"
        << "<text x=\"" << layout.left << "\" y=\"44\">one cell per track: cylinders along, heads across"
        << (input.listName.empty() ? std::string() : "; outlined: the " + std::to_string(classes.listed.size()) +
                                                          " tracks of " + escaped(input.listName))
        << "</text>\n";

    // A track's cell is its run's rect; runs of one state along a head are one rect each.
    svg << "<g id=\"tracks\">\n";
    // Joining equal neighbours keeps the file small: a head formatted throughout on 615 cylinders
    // is one rect marked 0-614, not 615 rects. The height is one pixel short of the row, which
    // leaves a gap between heads.
    for (unsigned head = 0; head < geometry.heads; ++head) {
        for (unsigned first = 0; first < geometry.cylinders;) {
            const TrackState state = states[index(first, head)];
            unsigned last = first;
            while (last + 1 < geometry.cylinders && states[index(last + 1, head)] == state) ++last;
            svg << "<rect x=\"" << layout.x(first) << "\" y=\"" << layout.y(head) << "\" width=\""
                << (last - first + 1) * layout.cellWidth << "\" height=\"" << layout.cellHeight - 1 << "\" fill=\""
                << stateColour(state) << "\" data-head=\"" << head << "\" data-cylinders=\"" << first << "-" << last << "\"/>\n";
            // The next run starts right after this one, so the runs cover each cylinder once and
            // the loop always moves on.
            first = last + 1;
        }
    }
    svg << "</g>\n";

    // A marked track (flagged bad, defective or listed) is drawn at least 4 pixels wide, over the
    // edges of its neighbours on a large drive, so that it is seen at a glance; a browser shows
    // its title, which names it and what is there, on hover.
    const unsigned markWidth = std::max(layout.cellWidth, 4u);
    // Centres a widened mark on its cell. With cells of 2 and marks of 4, cylinder 10 has its cell
    // at 84 to 86 and its mark at 83 to 87. With cells of 3 the halved difference is 0, so the
    // extra pixel falls on the right; from 4 up nothing moves.
    const auto markX = [&](unsigned cylinder) { return layout.x(cylinder) - (markWidth - layout.cellWidth) / 2; };
    // A flag per track lets title() say whether a track is listed without searching the list for
    // each mark.
    std::vector<bool> listed(geometry.tracks(), false);
    for (const pc::TrackPlace& track : classes.listed) listed[index(track.cylinder, track.head)] = true;
    const auto title = [&](unsigned cylinder, unsigned head) {
        std::string text = "cylinder " + std::to_string(cylinder) + ", head " + std::to_string(head) + ": " +
                           stateName(states[index(cylinder, head)]);
        if (const auto& kind = defects[index(cylinder, head)]) text += ", defect: " + std::string(pc::defectKindName(*kind));
        if (listed[index(cylinder, head)]) text += ", listed in " + input.listName;
        // Escapes the finished text once, so the list's name is joined in raw above; escaping it
        // there too would show the entities to the reader.
        return "<title>" + escaped(text) + "</title>";
    };
    svg << "<g id=\"marks\">\n";
    for (unsigned cylinder = 0; cylinder < geometry.cylinders; ++cylinder) {
        for (unsigned head = 0; head < geometry.heads; ++head) {
            const TrackState state = states[index(cylinder, head)];
            const bool flagged = state == TrackState::SECTORS_FLAGGED || state == TrackState::TRACK_FLAGGED;
            const auto& defect = defects[index(cylinder, head)];
            // Tracks that are only listed get no mark here; their outline further down carries the
            // title instead.
            if (!flagged && !defect) continue;
            svg << "<g data-head=\"" << head << "\" data-cylinder=\"" << cylinder << "\">" << title(cylinder, head);
            // An unflagged track with a defect gets no state rect, so the cell drawn earlier stays
            // visible above the defect's half.
            if (flagged) {
                svg << "<rect x=\"" << markX(cylinder) << "\" y=\"" << layout.y(head) << "\" width=\"" << markWidth
                    << "\" height=\"" << layout.cellHeight - 1 << "\" fill=\"" << stateColour(state) << "\"/>";
            }
            // In a row of 32 the defect starts 16 down and is 15 high, so it ends level with the
            // 31 pixel cell.
            if (defect) {
                // The lower half of the cell in the defect's colour.
                svg << "<rect x=\"" << markX(cylinder) << "\" y=\"" << layout.y(head) + layout.cellHeight / 2 << "\" width=\""
                    << markWidth << "\" height=\"" << layout.cellHeight - 1 - layout.cellHeight / 2 << "\" fill=\""
                    << map_colour::defect(*defect) << "\" data-kind=\"" << pc::defectKindName(*defect) << "\"/>";
            }
            svg << "</g>\n";
        }
    }
    // An outline just outside the mark (over the gap between heads and the neighbours' edge
    // columns), so that the cell's own colours stay to be seen; hovered anywhere inside.
    svg << "</g>\n<g id=\"listed\" fill=\"none\" stroke=\"" << map_colour::LISTED << "\" stroke-width=\"1\" pointer-events=\"all\">\n";
    // The half pixels make the one pixel stroke fill whole pixels. For a mark at 83 to 87 the
    // outline runs from 82.5 to 87.5, so its sides cover 82 to 83 and 87 to 88 and touch the mark
    // without covering it.
    for (const pc::TrackPlace& track : classes.listed) {
        svg << "<rect x=\"" << markX(track.cylinder) - 0.5 << "\" y=\"" << layout.y(track.head) - 0.5 << "\" width=\""
            << markWidth + 1 << "\" height=\"" << layout.cellHeight << "\" data-head=\"" << unsigned{track.head}
            << "\" data-cylinder=\"" << track.cylinder << "\">" << title(track.cylinder, track.head) << "</rect>\n";
    }
    svg << "</g>\n";

    // Axes: a label every 50 cylinders on small drives, every 100 on large ones; every head.
    const unsigned step = geometry.cylinders <= 400 ? 50 : 100;
    const unsigned axis = layout.top + layout.plotHeight;
    svg << "<g id=\"axes\" fill=\"#000000\">\n";
    // Labels stop at the last multiple of the step: 615 cylinders are labelled 0 to 600 by
    // hundreds.
    for (unsigned cylinder = 0; cylinder < geometry.cylinders; cylinder += step) {
        const unsigned x = layout.x(cylinder);
        // The ".5" is added as text to the whole number x, so 64 becomes 64.5 and the tick fills
        // one pixel column sharply.
        svg << "<line x1=\"" << x << ".5\" y1=\"" << axis << "\" x2=\"" << x << ".5\" y2=\"" << axis + 5
            << "\" stroke=\"#000000\"/>\n<text x=\"" << x << "\" y=\"" << axis + 18 << "\" text-anchor=\"middle\">"
            << cylinder << "</text>\n";
    }
    // Sits between the cylinder numbers at axis + 18 and the legend, which Layout starts at axis +
    // 48.
    svg << "<text x=\"" << layout.left + layout.plotWidth << "\" y=\"" << axis + 34 << "\" text-anchor=\"end\">cylinder</text>\n";
    // Keeps the label lower than its row: rows of 12 get a font of 11, while taller rows keep 12.
    const unsigned headFont = std::min(12u, layout.cellHeight - 1);
    for (unsigned head = 0; head < geometry.heads; ++head) {
        svg << "<text x=\"" << layout.left - 6 << "\" y=\"" << layout.y(head) + (layout.cellHeight + headFont) / 2 - 1
            << "\" text-anchor=\"end\" font-size=\"" << headFont << "\">head " << head << "</text>\n";
    }
    svg << "</g>\n";

    // The legend: the format states, a listed track, then the defects by kind.
    svg << "<g id=\"legend\">\n";
    // Must stay the same sum as in Layout's constructor, which sized the picture for this many
    // items per row.
    const unsigned perRow = (layout.width - layout.left) / Layout::LEGEND_ITEM;
    std::size_t item = 0;
    // Places items by a running count, row by row: with 6 to a row, item 7 goes to column 1 of row
    // 1, at x 264 and 20 below the legend's top. Both strings go in unescaped, so the swatch can
    // be markup and the text must hold no markup characters.
    const auto entry = [&](const std::string& swatch, const std::string& text) {
        const unsigned x = layout.left + static_cast<unsigned>(item % perRow) * Layout::LEGEND_ITEM;
        const unsigned y = layout.legendTop + static_cast<unsigned>(item / perRow) * Layout::LEGEND_ROW;
        svg << "<g transform=\"translate(" << x << "," << y << ")\">" << swatch << "<text x=\"22\" y=\"11\">" << text
            << "</text></g>\n";
        ++item;
    };
    for (const TrackState state :
         {TrackState::UNFORMATTED, TrackState::FORMATTED, TrackState::SECTORS_FLAGGED, TrackState::TRACK_FLAGGED}) {
        entry(std::string("<rect width=\"14\" height=\"14\" fill=\"") + stateColour(state) + "\"/>", stateName(state));
    }
    entry(std::string("<rect x=\"0.5\" y=\"0.5\" width=\"13\" height=\"13\" fill=\"") + map_colour::FORMATTED +
              "\" stroke=\"" + map_colour::LISTED + "\"/>",
          "listed track (outline)");
    // The swatch repeats the look on the map: a formatted cell with its lower half in the defect's
    // colour.
    for (const pc::DefectKind kind : DEFECT_KINDS) {
        entry(std::string("<rect width=\"14\" height=\"14\" fill=\"") + map_colour::FORMATTED + "\"/><rect y=\"7\" width=\"14\" "
                  "height=\"7\" fill=\"" + map_colour::defect(kind) + "\"/>",
              "defect: " + std::string(pc::defectKindName(kind)));
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

// Classifies and draws in one call; a caller that also needs the classes can run the two stages
// itself and classify only once.
std::string surfaceMapSvg(const SurfaceMapInput& input) { return renderSurfaceMap(input, classifySurface(input)); }

}  // namespace korvel::tools
