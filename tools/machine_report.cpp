/*
 * Builds the report for a person as one string, in a single stream that the helpers append to in
 * turn. The machine-wide lines come first, then a block for each of the two drives, then the drive
 * letters. What a drive is set up to be comes from the description, while its format state and
 * defects are read from the loaded machine by drive index. Each helper ends its own lines, so the
 * order of the calls is the order of the text.
 */
#include "machine_report.h"

#include <sstream>

#include "platform/pc/disk_format_summary.h"
#include "platform/pc/drive_timing_keys.h"

namespace korvel::tools {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

// Shows the low 8 bits only, always as two digits: 128 gives 80 and 5 gives 05.
std::string hexByte(unsigned value) { return {HEX[(value >> 4) & 0xF], HEX[value & 0xF]}; }

void reportTracks(std::ostringstream& out, const char* title, const std::vector<pc::TrackPlace>& tracks) {
    out << title;
    if (tracks.empty()) out << " none";
    // The head is widened to unsigned because a stream prints a byte-sized integer as a character,
    // not as a number.
    for (const pc::TrackPlace& track : tracks) out << " " << track.cylinder << "/" << unsigned{track.head};
    out << "\n";
}

// Counts and places come from one summary of the image, so the lines agree with each other. A
// drive with no formatted order to tell of gets the counts alone, without the interleave part.
void reportFormat(std::ostringstream& out, const pc::DiskImage& image) {
    const pc::FormatSummary summary = pc::summariseFormat(image);
    out << "  format state: " << summary.formattedTracks << " of " << summary.tracks << " tracks formatted";
    if (!summary.interleaves.empty() || summary.irregularTracks > 0) {
        out << "; interleave found:";
        // The first item follows a blank and later ones a comma, whichever comes first: "3 (600
        // tracks), no regular order (2 tracks)", or only the latter.
        const char* separator = " ";
        for (const auto& [interleave, tracks] : summary.interleaves) {
            out << separator << interleave << " (" << tracks << " tracks)";
            separator = ", ";
        }
        if (summary.irregularTracks > 0) out << separator << "no regular order (" << summary.irregularTracks << " tracks)";
    }
    out << "\n";
    reportTracks(out, "  tracks flagged bad (cylinder/head):", summary.badTracks);
    out << "  sectors flagged bad (cylinder/head/sector):";
    if (summary.badSectors.empty()) out << " none";
    for (const pc::SectorPlace& sector : summary.badSectors) {
        out << " " << sector.cylinder << "/" << unsigned{sector.head} << "/" << unsigned{sector.sector};
    }
    out << "\n";
    reportTracks(out, "  tracks formatted with no sectors (cylinder/head):", summary.emptyTracks);
}

// The file name is shown only when the drive names a list; the count and entries come from the
// loaded defects either way, and an empty list reads "none".
void reportDefects(std::ostringstream& out, const pc::DefectList& defects, const std::string& file) {
    out << "  defects";
    if (!file.empty()) out << " (" << file << ")";
    out << ": " << (defects.empty() ? "none" : std::to_string(defects.size())) << "\n";
    for (const pc::Defect& defect : defects) {
        out << "    cylinder " << defect.cylinder;
        out << (defect.head == pc::ALL_HEADS ? std::string(", every head") : ", head " + std::to_string(defect.head));
        out << (defect.wholeTrack() ? std::string(", whole track") : ", sector " + std::to_string(defect.sector));
        out << ": " << pc::defectKindName(defect.kind);
        // An intermittent defect fails only on a share of the tries, so that share is printed with
        // its status; other kinds print the status worked out for the defect.
        if (defect.kind == pc::DefectKind::INTERMITTENT) {
            out << " (status 10h on " << defect.share << " of tries)";
        } else {
            out << " (status " << hexByte(pc::defectStatus(defect)) << "h)";
        }
        out << "\n";
    }
}

void reportTiming(std::ostringstream& out, const pc::DriveTimingParameters& timing) {
    out << "  timing:";
    const char* separator = " ";
    for (const pc::DriveTimingKey& key : pc::DRIVE_TIMING_KEYS) {
        // Each table row carries a pointer to the member it describes, so a row added to the table
        // shows up here without a change.
        out << separator << key.name << " " << pc::timingValueText(key, timing.*(key.field));
        separator = ", ";
    }
    out << "\n";
}

}  // namespace

std::string machineReport(host::MachineDirectory& machine) {
    const pc::MachineDescription& description = machine.description();
    std::ostringstream out;
    out << "machine " << machine.path() << "\n";
    out << "display: " << (description.adapter == pc::AdapterKind::COLOUR ? "colour" : "monochrome") << "\n";
    out << "seed: " << description.seed << "\n";
    out << "CMOS register 12h: " << hexByte(description.cmosFixedDiskTypes()) << "h\n";
    for (unsigned index = 0; index < 2; ++index) {
        const auto& drive = description.drives[index];
        out << "drive " << index << " (" << hexByte(biosDriveNumber(index)) << "h): ";
        // An absent drive ends here, before its image and defects are asked for by index.
        if (!drive) {
            out << "none\n";
            continue;
        }
        out << drive->geometry.cylinders << " cylinders, " << unsigned{drive->geometry.heads} << " heads, "
            << unsigned{drive->geometry.sectorsPerTrack} << " sectors per track; CMOS type " << unsigned{drive->cmosType}
            << (drive->responding ? "" : "; does not respond") << "\n";
        out << "  image: " << drive->image;
        // A file attached where it stands: its container, and where its format state is kept.
        if (!drive->formatState.empty()) {
            out << " (" << machine.image(index).containerName() << ", attached; format state " << drive->formatState
                << ".format)";
        }
        out << "\n";
        reportFormat(out, machine.image(index));
        reportDefects(out, machine.defects(index), drive->defects);
        reportTiming(out, drive->timing);
    }
    out << "drive directories:";
    for (std::size_t letter = 0; letter < pc::DOS_DRIVES; ++letter) {
        const std::string& name = description.dosDrives[letter];
        // Three cases: an empty name is a letter without a directory, the current-directory marker
        // is put in words, and any other name is printed as it stands.
        out << " " << static_cast<char>('A' + letter) << ": "
            << (name.empty() ? std::string("none") : name == host::CURRENT_DIRECTORY ? std::string("(current directory)") : name);
        // A letter can be configured and yet have no directory behind it; only then is it marked
        // missing, never when it is simply unset.
        if (!name.empty() && machine.dosDrive(static_cast<unsigned>(letter)) == nullptr) out << " (missing)";
    }
    out << "\n";
    return out.str();
}

}  // namespace korvel::tools
