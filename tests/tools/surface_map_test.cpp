// korvel-machine map as a user runs it: the SVG parses as XML, rsvg-convert renders it, and the
// rendered cells of a defect, a flagged track, a listed track and an unformatted one have the
// legend's colours; the axis labels suit a small and a large drive alike; on a large drive every
// marked track is drawn at least 4 pixels wide and titled with its place and what is there. Also
// the .BTK and .ELG files whose tracks it outlines.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "machine_tool.h"
#include "platform/host/machine_directory.h"
#include "track_list_file.h"

namespace korvel {
namespace {

// The colours of the README's legend.
struct Rgb {
    // Channels are compared as whole numbers with no tolerance, so a sampled pixel must avoid
    // antialiased edges to equal a legend colour.
    unsigned red, green, blue;
    friend bool operator==(Rgb, Rgb) = default;
};
constexpr Rgb UNFORMATTED{0xD9, 0xD9, 0xD9}, FORMATTED{0x8F, 0xD1, 0x8F}, SECTORS_FLAGGED{0xFF, 0xD5, 0x4F},
    TRACK_FLAGGED{0xFF, 0x8C, 0x00}, LISTED{0, 0, 0}, ECC{0xD6, 0x27, 0x28}, SEEK{0x17, 0xBE, 0xCF};

// GoogleTest uses this to print both colours when a comparison fails; without it the message would
// show raw bytes.
std::ostream& operator<<(std::ostream& out, Rgb colour) {
    return out << "rgb(" << colour.red << ", " << colour.green << ", " << colour.blue << ")";
}

// A decoded picture. A width of 0 means it could not be read, which callers must rule out before
// they sample a pixel.
struct Png {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // There is no bounds check, so x and y must lie inside the picture.
    Rgb at(unsigned x, unsigned y) const {
        // Four bytes a pixel, rows packed without padding: in a picture 100 wide, pixel (3, 2)
        // starts at byte (2 * 100 + 3) * 4 = 812. The fourth byte, alpha, is left out of the
        // result.
        const std::size_t i = (std::size_t{y} * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

// Decodes with libpng's simplified interface, which needs the version set before the first call
// and the format set before the buffer is sized.
Png readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Png png;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
    // PNG_IMAGE_SIZE depends on the format, so this comes first; RGBA gives the four bytes a pixel
    // that Png::at counts on.
    image.format = PNG_FORMAT_RGBA;
    png.rgba.resize(PNG_IMAGE_SIZE(image));
    // The row stride of 0 asks for tightly packed rows. The size is filled in after this succeeds,
    // so a failed decode still reports width 0 even though the buffer has been allocated.
    if (!png_image_finish_read(&image, nullptr, png.rgba.data(), 0, nullptr)) return png;
    png.width = image.width;
    png.height = image.height;
    return png;
}

// rsvg-convert's picture of the SVG file, written beside it; empty when it could not be made.
Png renderMap(const std::string& svgPath, const std::string& directory) {
    // A missing converter fails the test rather than skipping it, and the empty picture returned
    // then stops the caller at its width check.
    const std::string rsvgConvert = hostProgram("rsvg-convert");
    if (rsvgConvert.empty()) {
        ADD_FAILURE() << "rsvg-convert is not installed (Debian librsvg2-bin)";
        return {};
    }
    const std::string pngPath = directory + "/map.png";
    const ProcessResult rendered = runProcess({rsvgConvert, svgPath, "-o", pngPath}, directory);
    if (rendered.exitStatus != 0) {
        ADD_FAILURE() << rendered.standardError;
        return {};
    }
    return readPng(pngPath);
}

using XmlDocument = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Holds a null pointer when the text is not well-formed, as no recovery option is given. NONET
// keeps the parser from fetching anything over the network. The deleter frees the tree, so nodes
// taken from it must not outlive the returned object.
XmlDocument parseXml(const std::string& text) {
    return XmlDocument(xmlReadMemory(text.data(), static_cast<int>(text.size()), "map.svg", nullptr, XML_PARSE_NONET),
                       &xmlFreeDoc);
}

// Gives an empty string for an absent attribute, so a caller that turns the result into a number
// must first know that the attribute is there: std::stoul throws on empty text.
std::string attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    // xmlGetProp hands over an allocated copy, which is released here once the text has been
    // taken.
    xmlFree(value);
    return text;
}

// Walks `node`, its following siblings and their descendants, parents before children. The group
// handed to the visitor is the nearest id, counting the element's own: a rect without an id inside
// an element with id "tracks" is visited with "tracks", and so is that element itself.
void eachElement(xmlNode* node, const std::function<void(xmlNode*, const std::string& group)>& visit,
                 const std::string& group = "") {
    for (xmlNode* child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string id = attribute(child, "id");
        visit(child, id.empty() ? group : id);
        eachElement(child->children, visit, id.empty() ? group : id);
    }
}

// Where a track's cell lies in the picture, found from the track rects' own attributes.
struct Cell {
    unsigned x = 0, y = 0, width = 0, height = 0;
};

// Finds the rect whose head matches and whose cylinder run covers the track, then cuts that
// track's share out of it. The cell stays all zeros when no rect covers the track.
Cell cellOf(xmlDoc* doc, unsigned cylinder, unsigned head) {
    Cell cell;
    eachElement(xmlDocGetRootElement(doc), [&](xmlNode* node, const std::string& group) {
        // An element without data-head yields empty text here and is passed over before its
        // missing numbers could be converted.
        if (group != "tracks" || attribute(node, "data-head") != std::to_string(head)) return;
        const std::string run = attribute(node, "data-cylinders");
        // A run reads "first-last". For a single cylinder such as "45" the find gives npos, and
        // npos + 1 wraps to 0, so the whole text is read again and last equals first.
        const unsigned first = std::stoul(run), last = std::stoul(run.substr(run.find('-') + 1));
        if (cylinder < first || cylinder > last) return;
        const auto number = [node](const char* name) { return static_cast<unsigned>(std::stoul(attribute(node, name))); };
        // One rect stands for a whole run of cylinders. For run "10-19" at x 100 and width 20, a
        // cell is 20 / 10 = 2 wide, and cylinder 13 starts at 100 + 3 * 2 = 106.
        const unsigned width = number("width") / (last - first + 1);
        cell = {number("x") + (cylinder - first) * width, number("y"), width, number("height")};
    });
    return cell;
}

// Formats a track of a drive of `heads` heads with its 17 sectors flagged bad: all of them, or
// only `badSector`.
void formatFlagged(pc::DiskImage& image, unsigned heads, std::uint16_t cylinder, std::uint8_t head, std::uint8_t badSector = 0) {
    // Sector numbers start at 1, which leaves 0 free as the default that flags the whole track;
    // sector s goes into slot s - 1.
    std::array<pc::SectorId, 17> ids{};
    for (std::uint8_t s = 1; s <= 17; ++s) {
        ids[s - 1] = {cylinder, head, s, badSector == 0 || s == badSector ? format_flag::BAD : format_flag::GOOD};
    }
    // Tracks are numbered cylinder by cylinder, so `heads` must be the drive's own head count:
    // 30/2 on a drive of 4 heads is track 122, on one of 16 heads it is 482.
    image.setTrack(cylinder * heads + head, pc::TrackFormat::formatted(ids));
}

// An error-track list as the program saves it: slots of head (4 bytes) and cylinder (7 bytes).
std::string errorTrackList(const std::vector<std::pair<unsigned, unsigned>>& tracks) {
    // Pairs are head first, then cylinder. The text stays 900 bytes long because each replace puts
    // in as many characters as it takes out.
    std::string list(900, ' ');
    for (std::size_t slot = 0; slot < tracks.size(); ++slot) {
        const std::string head = std::to_string(tracks[slot].first), cylinder = std::to_string(tracks[slot].second);
        list.replace(slot * 11, head.size(), head);
        // Within a slot the head takes bytes 0 and 1, its line end 2 and 3, the cylinder 4 to 8
        // and its line end 9 and 10. Shorter numbers keep the blanks behind them.
        list.replace(slot * 11 + 2, 2, "\r\n");
        list.replace(slot * 11 + 4, cylinder.size(), cylinder);
        list.replace(slot * 11 + 9, 2, "\r\n");
    }
    // The end mark takes the head position of the first unused slot: byte 22 after two tracks,
    // byte 0 for an empty list.
    list[tracks.size() * 11] = '\xFF';
    return list;
}

TEST(SurfaceMap, RendersEachTracksStateInTheLegendsColours) {
    TemporaryDirectory temporary;
    // The star in the head's place puts the seek defect on all heads of cylinder 40, which the
    // loop over the heads checks below.
    const std::string defects = temporary.write("defects.txt", "20 1 5 ecc\n40 * * seek\n");
    const std::string dir = temporary.path() + "/m";
    ASSERT_EQ(tool({"init", dir, "--drive0", "100x4", "--unformatted", "--defects0", defects}, temporary.path()).exitStatus, 0);
    {
        // Cylinders 0 to 49 formatted; 30/2 flagged bad whole, 31/1 at sector 5.
        auto loaded = host::MachineDirectory::load(dir);
        ASSERT_TRUE(loaded) << loaded.problem().text();
        // The machine lives just to the end of this block, so it is gone before the map command
        // opens the same directory.
        const auto machine = std::move(*loaded);
        pc::DiskImage& image = machine->image(0);
        for (unsigned cylinder = 0; cylinder < 50; ++cylinder) {
            for (unsigned head = 0; head < 4; ++head) {
                image.setTrack(cylinder * 4 + head, pc::TrackFormat::interleaved(cylinder, head, 17, 1));
            }
        }
        // These follow the loop because it also sets cylinders 30 and 31; run earlier, their flags
        // would be overwritten by the plain format.
        formatFlagged(image, 4, 30, 2);
        formatFlagged(image, 4, 31, 1, 5);
    }
    // Head first: these are cylinder 45 head 1 and cylinder 12 head 3, written the other way round
    // in the outline check below.
    const std::string list = temporary.write("FOUND.ELG", errorTrackList({{1, 45}, {3, 12}}));
    const std::string svgPath = temporary.path() + "/map.svg";
    const ProcessResult map = tool({"map", dir, svgPath, "--list", list}, temporary.path());
    ASSERT_EQ(map.exitStatus, 0) << map.standardError;

    const std::string svg = fileBytes(svgPath);
    const XmlDocument doc = parseXml(svg);
    ASSERT_TRUE(doc) << "the map is not well-formed XML";
    xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root->name)), "svg");
    EXPECT_NE(svg.find("<title>KORVEL m, drive 0 (80h): 100 cylinders, 4 heads, 17 sectors per track, CMOS type 1</title>"),
              std::string::npos);

    const Png png = renderMap(svgPath, temporary.path());
    ASSERT_GT(png.width, 0u) << "no picture of the map";
    // Equal widths mean one SVG unit is one pixel, so coordinates read from the rects can be used
    // directly to sample the picture.
    EXPECT_EQ(png.width, std::stoul(attribute(root, "width")));

    // The upper quarter of a cell shows its format state, the lower quarter a defect's kind.
    const auto upper = [&](unsigned cylinder, unsigned head) {
        const Cell cell = cellOf(doc.get(), cylinder, head);
        // For a cell 12 high the two samplers read rows 3 and 9, in the middle of its width and
        // away from the borders.
        return png.at(cell.x + cell.width / 2, cell.y + cell.height / 4);
    };
    const auto lower = [&](unsigned cylinder, unsigned head) {
        const Cell cell = cellOf(doc.get(), cylinder, head);
        return png.at(cell.x + cell.width / 2, cell.y + cell.height * 3 / 4);
    };
    EXPECT_EQ(upper(20, 1), FORMATTED);
    EXPECT_EQ(lower(20, 1), ECC);
    // The ecc defect is on head 1 alone, so the same cylinder under head 0 must keep its plain
    // colour.
    EXPECT_EQ(lower(20, 0), FORMATTED);
    for (unsigned head = 0; head < 4; ++head) EXPECT_EQ(lower(40, head), SEEK) << "head " << head;
    EXPECT_EQ(upper(30, 2), TRACK_FLAGGED);
    EXPECT_EQ(upper(31, 1), SECTORS_FLAGGED);
    EXPECT_EQ(upper(70, 0), UNFORMATTED);
    EXPECT_EQ(lower(70, 0), UNFORMATTED);
    // A listed track: outlined just outside its cell, its own colour kept inside.
    for (const auto& [cylinder, head] : {std::pair{45u, 1u}, std::pair{12u, 3u}}) {
        const Cell cell = cellOf(doc.get(), cylinder, head);
        // The columns x - 1 and x + width are the nearest ones outside the cell, sampled at half
        // its height.
        EXPECT_EQ(png.at(cell.x - 1, cell.y + cell.height / 2), LISTED) << cylinder << "/" << head;
        EXPECT_EQ(png.at(cell.x + cell.width, cell.y + cell.height / 2), LISTED) << cylinder << "/" << head;
        EXPECT_EQ(upper(cylinder, head), FORMATTED) << cylinder << "/" << head;
    }
    // Cylinder 46 is the right-hand neighbour of listed cylinder 45. Its second pixel column must
    // show its own colour again, so the outline may not spread further than one pixel into it.
    EXPECT_EQ(png.at(cellOf(doc.get(), 46, 1).x + 1, cellOf(doc.get(), 46, 1).y + 2), FORMATTED);
}

// The text of the node and its descendants, or an empty string; libxml2 allocates the copy, which
// is freed here.
std::string contentOf(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string content = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return content;
}

std::string nameOf(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

TEST(SurfaceMap, EveryMarkedTrackOfALargeDriveIsAtLeastFourPixelsWideAndTitled) {
    TemporaryDirectory temporary;
    // Cylinder 500, head 3 is defective here and also named in the error-track list below, so it
    // has to appear both as a mark and as an outline.
    const std::string defects = temporary.write("defects.txt", "500 3 5 ecc\n700 * * seek\n");
    const std::string dir = temporary.path() + "/m";
    ASSERT_EQ(tool({"init", dir, "--drive0", "1024x16", "--unformatted", "--defects0", defects}, temporary.path()).exitStatus, 0);
    {
        // 300/2 flagged bad whole, 301/1 at sector 5.
        auto loaded = host::MachineDirectory::load(dir);
        ASSERT_TRUE(loaded) << loaded.problem().text();
        const auto machine = std::move(*loaded);
        pc::DiskImage& image = machine->image(0);
        formatFlagged(image, 16, 300, 2);
        formatFlagged(image, 16, 301, 1, 5);
    }
    const std::string list = temporary.write("FOUND.ELG", errorTrackList({{1, 900}, {3, 500}}));
    const std::string svgPath = temporary.path() + "/map.svg";
    ASSERT_EQ(tool({"map", dir, svgPath, "--list", list}, temporary.path()).exitStatus, 0);
    const XmlDocument doc = parseXml(fileBytes(svgPath));
    ASSERT_TRUE(doc);

    // Each titled element: its group, cylinder, head and title; and the leftmost x of each mark.
    using Titled = std::tuple<std::string, unsigned, unsigned, std::string>;
    std::vector<Titled> titled;
    std::map<std::pair<unsigned, unsigned>, unsigned> markLeft;
    eachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* node, const std::string& group) {
        // Elements with an id of their own are the groups, which eachElement also visits under
        // their own name; they are neither marks nor outlines.
        if ((group != "marks" && group != "listed") || !attribute(node, "id").empty()) return;
        // A mark is a g element that carries the place and title and holds its rects; an outline
        // is a single rect that carries them itself.
        const bool isMark = group == "marks" && nameOf(node) == "g", isOutline = group == "listed" && nameOf(node) == "rect";
        if (isMark || isOutline) {
            std::string title;
            // The title is looked for among direct children; if there is none it stays empty and
            // the comparison with the expected list fails.
            for (xmlNode* child = node->children; child; child = child->next) {
                if (child->type == XML_ELEMENT_NODE && nameOf(child) == "title") title = contentOf(child);
            }
            const unsigned cylinder = std::stoul(attribute(node, "data-cylinder")), head = std::stoul(attribute(node, "data-head"));
            titled.emplace_back(group, cylinder, head, title);
            if (isOutline) {
                // Read as a floating-point number, since an outline's width may have a fraction
                // that stoul would cut off.
                EXPECT_GE(std::stod(attribute(node, "width")), 5.0) << cylinder << "/" << head;
            }
        } else if (group == "marks" && nameOf(node) == "rect") {
            // A rect inside a mark has no place of its own; its parent g supplies the cylinder and
            // head, both for the message and for the key in markLeft.
            EXPECT_GE(std::stoul(attribute(node, "width")), 4u) << attribute(node->parent, "data-cylinder");
            markLeft[{std::stoul(attribute(node->parent, "data-cylinder")), std::stoul(attribute(node->parent, "data-head"))}] =
                static_cast<unsigned>(std::stoul(attribute(node, "x")));
        }
    });
    // The title repeats the list's path just as it was given on the command line.
    const std::string listed = ", listed in " + list;
    std::vector<Titled> expected{
        {"marks", 300, 2, "cylinder 300, head 2: track flagged bad"},
        {"marks", 301, 1, "cylinder 301, head 1: sectors flagged bad"},
        {"marks", 500, 3, "cylinder 500, head 3: not formatted, defect: ecc" + listed},
        {"listed", 900, 1, "cylinder 900, head 1: not formatted" + listed},
        {"listed", 500, 3, "cylinder 500, head 3: not formatted, defect: ecc" + listed},
    };
    // Sixteen marks for the starred defect join the five entries above, 21 in total.
    for (unsigned head = 0; head < 16; ++head) {
        expected.emplace_back("marks", 700, head, "cylinder 700, head " + std::to_string(head) + ": not formatted, defect: seek");
    }
    // Sorting both sides drops the drawing order from the comparison, while a missing, extra or
    // doubled element still makes it fail.
    std::sort(titled.begin(), titled.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titled, expected);

    // Rendered: four pixel columns of each mark's colour, in the upper quarter of a flagged cell
    // and the lower quarter of a defective one, where the cells are 2 pixels wide.
    const Png png = renderMap(svgPath, temporary.path());
    ASSERT_GT(png.width, 0u) << "no picture of the map";
    struct Mark {
        unsigned cylinder, head;
        bool lower;
        Rgb colour;
    };
    for (const Mark& mark : {Mark{300, 2, false, TRACK_FLAGGED}, Mark{301, 1, false, SECTORS_FLAGGED}, Mark{500, 3, true, ECC},
                             Mark{700, 9, true, SEEK}}) {
        // The cell supplies the sampling row; the columns come from the drawn mark, which at 4
        // pixels is twice as wide as the cell.
        const Cell cell = cellOf(doc.get(), mark.cylinder, mark.head);
        EXPECT_EQ(cell.width, 2u);
        const unsigned y = cell.y + (mark.lower ? cell.height * 3 / 4 : cell.height / 4);
        // Checked before the lookup because operator[] would insert a missing key with x 0, and
        // the loop would then sample the wrong columns.
        ASSERT_TRUE(markLeft.contains({mark.cylinder, mark.head})) << mark.cylinder << "/" << mark.head;
        for (unsigned x = markLeft[{mark.cylinder, mark.head}], end = x + 4; x < end; ++x) {
            EXPECT_EQ(png.at(x, y), mark.colour) << mark.cylinder << "/" << mark.head << " at x " << x;
        }
    }
}

TEST(SurfaceMap, CellsAndAxisLabelsSuitSmallAndLargeDrivesAlike) {
    struct Case {
        const char* drive;
        unsigned cylinders, heads, labelStep;
    };
    // Steps of 50 give 306 cylinders the labels 0 to 300, seven of them; steps of 100 give 1024
    // cylinders the labels 0 to 1000, eleven of them.
    for (const Case& c : {Case{"306x4", 306, 4, 50}, Case{"1024x16", 1024, 16, 100}}) {
        SCOPED_TRACE(c.drive);
        TemporaryDirectory temporary;
        // The bare names "m" and "map.svg" are relative paths, resolved against the working
        // directory handed to the tool.
        ASSERT_EQ(tool({"init", "m", "--drive0", c.drive}, temporary.path()).exitStatus, 0);
        ASSERT_EQ(tool({"map", "m", "map.svg"}, temporary.path()).exitStatus, 0);
        const XmlDocument doc = parseXml(fileBytes(temporary.path() + "/map.svg"));
        ASSERT_TRUE(doc);
        std::vector<std::string> labels;
        eachElement(xmlDocGetRootElement(doc.get()), [&](xmlNode* node, const std::string& group) {
            if (group == "axes" && std::string(reinterpret_cast<const char*>(node->name)) == "text") {
                xmlChar* text = xmlNodeGetContent(node);
                labels.emplace_back(reinterpret_cast<const char*>(text));
                xmlFree(text);
            }
        });
        std::vector<std::string> expected;
        for (unsigned cylinder = 0; cylinder < c.cylinders; cylinder += c.labelStep) expected.push_back(std::to_string(cylinder));
        expected.push_back("cylinder");
        for (unsigned head = 0; head < c.heads; ++head) expected.push_back("head " + std::to_string(head));
        // Compared unsorted, so document order counts: cylinder numbers, then the axis name, then
        // the heads from 0 up.
        EXPECT_EQ(labels, expected);
        // Cells big enough to see, the whole surface on a screen or two.
        const Cell first = cellOf(doc.get(), 0, 0), last = cellOf(doc.get(), c.cylinders - 1, c.heads - 1);
        EXPECT_GE(first.width, 2u);
        EXPECT_GE(first.height, 11u);
        // At the least width of 2, 1024 cylinders take 2048 pixels, which leaves 152 for margins;
        // 16 heads at the least height of 11 take 176 of the 300 rows.
        EXPECT_LE(last.x + last.width, 2200u);
        EXPECT_LE(last.y + last.height, 300u);
    }
}

TEST(SurfaceMap, ListedTracksComeFromBadTrackAndErrorTrackFiles) {
    TemporaryDirectory temporary;
    // A bad-track file: 90 bytes of identification, then the list as typed (head 2, cylinder 5).
    std::string btk = std::string(90, ' ') + errorTrackList({{1, 102}, {0, 217}}) + std::string(10, ' ');
    // Offset 90 + 11 is the head field of the second slot. Its cylinder stays in place, which
    // shows that the blank head alone stops the reading.
    std::string blankHead = btk;
    blankHead.replace(90 + 11, 2, "  ");  // a blank head ends the list
    struct Case {
        std::string bytes;
        std::vector<pc::TrackPlace> tracks;
    };
    // Lists are written head first, but a TrackPlace is given cylinder first. The third case keeps
    // the order as listed, uses both head digits with 15, and shows that cylinder 0, head 0 is a
    // real track rather than an end mark.
    const Case cases[] = {
        {btk, {{102, 1}, {217, 0}}},
        {blankHead, {{102, 1}}},
        {errorTrackList({{15, 1000}, {3, 7}, {0, 0}}), {{1000, 15}, {7, 3}, {0, 0}}},
        {errorTrackList({}), {}},
    };
    for (const Case& c : cases) {
        // The name has no extension, so the format must be told from the size: 1000 bytes or 900.
        const auto tracks = tools::readTrackListFile(temporary.write("LIST", c.bytes));
        ASSERT_TRUE(tracks) << tracks.problem().text();
        EXPECT_EQ(*tracks, c.tracks);
    }
    // Returns empty text when the read unexpectedly succeeds, so the search for a message fails as
    // well instead of asking a good result for its problem.
    const auto problemOf = [](const Outcome<std::vector<pc::TrackPlace>>& read) {
        EXPECT_FALSE(read);
        return read ? std::string() : read.problem().text();
    };
    EXPECT_NE(problemOf(tools::readTrackListFile(temporary.write("SHORT", std::string(899, ' '))))
                  .find("holds 899 bytes, neither a bad-track file (.BTK, 1000) nor an error-track list (.ELG, 900)"),
              std::string::npos);
    const std::string tooLong = problemOf(tools::readTrackListFile(temporary.write("LONG", std::string(5000, ' '))));
    EXPECT_NE(tooLong.find("holds 5000 bytes, neither"), std::string::npos) << tooLong;
    // Reading this device would never come to an end, so the refusal has to rest on the kind of
    // file.
    EXPECT_EQ(problemOf(tools::readTrackListFile("/dev/zero")), "/dev/zero: is a character device");
    TemporaryMachine machine;
    // SHORT is the 899-byte file written by the check above, so that check must run first.
    expectRefused({"map", machine.path(), temporary.path() + "/m.svg", "--list", temporary.path() + "/SHORT"},
                  "holds 899 bytes", temporary.path());
    expectRefused({"map", machine.path(), temporary.path() + "/m.svg", "--drive", "1"}, "has no drive 1", temporary.path());
    // Both refused runs named this output, and neither may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(temporary.path() + "/m.svg"));
}

}  // namespace
}  // namespace korvel
