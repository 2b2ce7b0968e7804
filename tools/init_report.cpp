/*
 * Words the outcome of `init` from the machine's setup alone, with no look at the disk.
 * initSummary joins one driveSummary per drive into a line, and geometryWarnings compares each
 * drive with the table entry of its CMOS type. Where they differ, atTypeOf looks for a type that
 * fits and parameterScreenKeys gives the manual way.
 */
#include "init_report.h"

#include <optional>

#include "platform/pc/memory_map.h"

namespace korvel::tools {

namespace {

std::string geometryText(unsigned cylinders, unsigned heads, unsigned sectors) {
    return std::to_string(cylinders) + " x " + std::to_string(heads) + " x " + std::to_string(sectors);
}

// Only these three fields count; other differences between a type and a drive raise no warning.
bool sameGeometry(const pc::AtDriveType& type, const pc::DiskGeometry& geometry) {
    return type.cylinders == geometry.cylinders && type.heads == geometry.heads &&
           type.sectorsPerTrack == geometry.sectorsPerTrack;
}

// The keys that give drive `index` its own geometry on the parameter screen, where the program
// starts it as `cmos`, and how the parameters are kept for the next start (the base name of the
// data files is TST until it is changed).
std::string parameterScreenKeys(unsigned index, const pc::AtDriveType& cmos, const pc::DiskGeometry& geometry) {
    std::string keys = "on the parameter screen (F1 on the main menu)";
    // The first step follows " press ", later ones ", then ". For a CMOS type of 306 x 4 x 17 and
    // a drive of 1024 x 16 x 17 the steps are "F10, type 1024 and Enter, then Shift-F1 (F11), type
    // 16 and Enter"; the equal sector count adds none.
    std::string separator = " press ";
    const auto add = [&](const std::string& step) {
        keys += separator + step;
        separator = ", then ";
    };
    // This step must come first, so that the values typed after it go to drive 1.
    if (index == 1) add("Enter on DRIVE NO. for drive 1");
    if (cmos.cylinders != geometry.cylinders) add("F10, type " + std::to_string(geometry.cylinders) + " and Enter");
    if (cmos.heads != geometry.heads) add("Shift-F1 (F11), type " + std::to_string(geometry.heads) + " and Enter");
    if (cmos.sectorsPerTrack != geometry.sectorsPerTrack) {
        add("F4, type " + std::to_string(geometry.sectorsPerTrack) + " and Enter");
    }
    return keys + "; F4 then F2 on the main menu saves them as TST.DPR, which korvel -- lp tst loads at the next start";
}

}  // namespace

std::optional<unsigned> atTypeOf(const pc::DiskGeometry& geometry) {
    // Types count from 1 and the table from 0, so type 2 is entry 1. Were two entries alike, the
    // lower number would win.
    for (unsigned type = 1; type < pc::DRIVE_TYPE_COUNT; ++type) {
        if (sameGeometry(pc::AT_DRIVE_TYPES[type - 1], geometry)) return type;
    }
    return std::nullopt;
}

std::string driveSummary(const pc::DriveDescription& drive, std::size_t defects) {
    const pc::DiskGeometry& g = drive.geometry;
    // An empty factoryInterleave means that the drive has no low-level format.
    return geometryText(g.cylinders, g.heads, g.sectorsPerTrack) + ", CMOS type " + std::to_string(drive.cmosType) + ", " +
           (drive.factoryInterleave ? "formatted at interleave " + std::to_string(*drive.factoryInterleave)
                                    : std::string("unformatted")) +
           ", " + std::to_string(defects) + " defect" + (defects == 1 ? "" : "s");
}

std::string initSummary(const std::string& directory, const host::MachineSetup& setup) {
    const pc::MachineDescription& description = setup.description;
    std::string line = "made " + directory + ": " +
                       (description.adapter == pc::AdapterKind::COLOUR ? "colour" : "monochrome") + " display";
    for (unsigned index = 0; index < description.drives.size(); ++index) {
        const auto& drive = description.drives[index];
        const std::string name = "drive " + std::to_string(index);
        // An absent drive is still named, and its defect list is not looked at.
        if (!drive) {
            line += "; no " + name;
            continue;
        }
        line += "; " + name + ": " + driveSummary(*drive, setup.defects[index].size());
    }
    return line;
}

std::vector<std::string> geometryWarnings(const host::MachineSetup& setup) {
    std::vector<std::string> warnings;
    for (unsigned index = 0; index < setup.description.drives.size(); ++index) {
        const auto& drive = setup.description.drives[index];
        if (!drive) continue;
        // cmosType must be at least 1 here, as 0 would index before the table.
        const pc::AtDriveType& cmos = pc::AT_DRIVE_TYPES[drive->cmosType - 1];
        if (sameGeometry(cmos, drive->geometry)) continue;
        const pc::DiskGeometry& g = drive->geometry;
        std::string warning = "drive " + std::to_string(index) + " is " +
                              geometryText(g.cylinders, g.heads, g.sectorsPerTrack) + " but the program starts it as its CMOS type " +
                              std::to_string(drive->cmosType) + ", " +
                              geometryText(cmos.cylinders, cmos.heads, cmos.sectorsPerTrack) + "; ";
        const std::string keys = parameterScreenKeys(index, cmos, g);
        // The drive's own type was ruled out above, so a type found here is another one: a 615 x 4
        // x 17 drive started as type 1 is told to use 615x4:2.
        if (const auto type = atTypeOf(g)) {
            warning += "give it AT type " + std::to_string(*type) + " with :" + std::to_string(*type) + " (" +
                       std::to_string(g.cylinders) + "x" + std::to_string(g.heads) + ":" + std::to_string(*type) +
                       "), or " + keys;
        } else {
            warning += "no AT type has its geometry, so :T cannot give it: " + keys;
        }
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

}  // namespace korvel::tools
