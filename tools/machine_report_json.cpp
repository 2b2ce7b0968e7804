/*
 * Writes the same facts as the text report, as one JSON document for scripts. A single JsonWriter
 * is passed down through the helpers, each of which writes exactly one value, so the caller must
 * write the key just before the call. Every object or array that is begun has to be ended in the
 * same function, or what follows would land at the wrong depth. Things that are absent are mostly
 * written as null, so that a reader finds the key or the array place where it expects it.
 */
#include "json_writer.h"
#include "machine_report.h"
#include "platform/pc/disk_format_summary.h"
#include "platform/pc/drive_timing_keys.h"

namespace korvel::tools {

// Dashes become underscores and a time gets its unit: a time key named seek-settle turns into
// seek_settle_us, while spindle-rpm, not being a time, turns into spindle_rpm.
std::string timingJsonKey(const pc::DriveTimingKey& key) {
    std::string name(key.name);
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return key.time ? name + "_us" : name;
}

namespace {

// An empty list still gives an empty array, so a reader can loop over it without a test.
void writeTracks(JsonWriter& json, const std::vector<pc::TrackPlace>& tracks) {
    json.beginArray();
    for (const pc::TrackPlace& track : tracks) {
        json.beginObject().key("cylinder").value(unsigned{track.cylinder}).key("head").value(unsigned{track.head}).endObject();
    }
    json.endArray();
}

void writeFormat(JsonWriter& json, const pc::DiskImage& image) {
    const pc::FormatSummary summary = pc::summariseFormat(image);
    json.beginObject();
    json.key("tracks").value(unsigned{summary.tracks});
    json.key("formatted_tracks").value(unsigned{summary.formattedTracks});
    json.key("interleaves").beginArray();
    // The interleave is written as a value inside an object, not as a key, so the keys stay the
    // same whatever the drive's format.
    for (const auto& [interleave, tracks] : summary.interleaves) {
        json.beginObject().key("interleave").value(interleave).key("tracks").value(unsigned{tracks}).endObject();
    }
    json.endArray();
    json.key("irregular_tracks").value(unsigned{summary.irregularTracks});
    json.key("bad_tracks");
    writeTracks(json, summary.badTracks);
    json.key("bad_sectors").beginArray();
    for (const pc::SectorPlace& sector : summary.badSectors) {
        json.beginObject()
            .key("cylinder").value(unsigned{sector.cylinder})
            .key("head").value(unsigned{sector.head})
            .key("sector").value(unsigned{sector.sector})
            .endObject();
    }
    json.endArray();
    json.key("empty_tracks");
    writeTracks(json, summary.emptyTracks);
    json.endObject();
}

void writeTiming(JsonWriter& json, const pc::DriveTimingParameters& timing) {
    json.beginObject();
    // The keys come from the shared timing table, so renaming a row there changes the JSON keys
    // too, which counts as a layout change.
    for (const pc::DriveTimingKey& key : pc::DRIVE_TIMING_KEYS) json.key(timingJsonKey(key)).value(timing.*(key.field));
    json.endObject();
}

// Defects are written in list order, each with its status already worked out, so a reader need not
// derive it from the kind.
void writeDefects(JsonWriter& json, const pc::DefectList& defects) {
    json.beginArray();
    for (const pc::Defect& defect : defects) {
        json.beginObject().key("cylinder").value(unsigned{defect.cylinder});
        // null: every head (a seek failure), the whole track.
        json.key("head");
        // The every-head marker is itself a head value, so it is turned into null here; written as
        // a number it would look like a real head.
        defect.head == pc::ALL_HEADS ? json.null() : json.value(unsigned{defect.head});
        json.key("sector");
        defect.wholeTrack() ? json.null() : json.value(unsigned{defect.sector});
        json.key("kind").value(pc::defectKindName(defect.kind));
        json.key("status").value(unsigned{pc::defectStatus(defect)});
        // Only intermittent defects have this key; for the other kinds it is left out, not null.
        if (defect.kind == pc::DefectKind::INTERMITTENT) json.key("share").value(defect.share);
        json.endObject();
    }
    json.endArray();
}

}  // namespace

// The version of the document's layout: raised when a key is removed, renamed or changes its
// meaning, so that a reader can tell a layout it does not know (a new key raises nothing).
constexpr unsigned JSON_LAYOUT_VERSION = 1;

std::string machineReportJson(host::MachineDirectory& machine) {
    const pc::MachineDescription& description = machine.description();
    JsonWriter json;
    json.beginObject();
    // This is the layout version at the top level; each drive has a "format" key of its own that
    // holds its format state.
    json.key("format").value(JSON_LAYOUT_VERSION);
    json.key("machine").value(machine.path());
    json.key("adapter").value(description.adapter == pc::AdapterKind::COLOUR ? "colour" : "monochrome");
    json.key("seed").value(std::uint64_t{description.seed});
    json.key("cmos_fixed_disk_types").value(unsigned{description.cmosFixedDiskTypes()});
    json.key("drives").beginArray();
    for (unsigned index = 0; index < 2; ++index) {
        const auto& drive = description.drives[index];
        if (!drive) {
            // The null keeps the place in the array, so that entry 1 is drive 1 even when drive 0
            // is absent.
            json.null();
            continue;
        }
        json.beginObject();
        json.key("drive").value(index);
        json.key("bios_drive").value(unsigned{biosDriveNumber(index)});
        json.key("geometry")
            .beginObject()
            .key("cylinders").value(unsigned{drive->geometry.cylinders})
            .key("heads").value(unsigned{drive->geometry.heads})
            .key("sectors_per_track").value(unsigned{drive->geometry.sectorsPerTrack})
            .endObject();
        json.key("cmos_type").value(unsigned{drive->cmosType});
        json.key("responding").value(drive->responding);
        json.key("image").value(drive->image);
        // Both keys are left out for a drive that is not attached: a reader tests whether
        // "attached" is there and will not find it false.
        if (!drive->formatState.empty()) {
            json.key("attached").value(true);
            json.key("container").value(machine.image(index).containerName());
        }
        json.key("defect_list");
        // This is the name of the list's file, null when the drive has none; the entries
        // themselves follow under "defects".
        drive->defects.empty() ? json.null() : json.value(drive->defects);
        json.key("format");
        writeFormat(json, machine.image(index));
        json.key("defects");
        writeDefects(json, machine.defects(index));
        json.key("timing");
        writeTiming(json, drive->timing);
        json.endObject();
    }
    json.endArray();
    json.key("drive_directories").beginObject();
    for (std::size_t letter = 0; letter < pc::DOS_DRIVES; ++letter) {
        const std::string& name = description.dosDrives[letter];
        json.key(std::string(1, static_cast<char>('A' + letter)));
        // An unset letter is null, while a configured one whose directory is not found is an
        // object with "present" false.
        if (name.empty()) {
            json.null();
            continue;
        }
        json.beginObject()
            .key("directory").value(name)
            .key("present").value(machine.dosDrive(static_cast<unsigned>(letter)) != nullptr)
            .endObject();
    }
    json.endObject();
    json.endObject();
    return json.text();
}

}  // namespace korvel::tools
