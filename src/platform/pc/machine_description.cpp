/*
 * Turns the text of a machine description into a MachineDescription and back again.
 * parseMachineDescription splits each content line into key and value and hands the pair to
 * readValue, which stores it or returns a message; the parser adds the file name and line. Checks
 * that involve more than one key wait until the last line is read, so keys may come in any order.
 * The first problem ends the parse. formatMachineDescription shares the drive-letter and timing
 * tables with readValue, but the other keys are spelled out on both sides and must be changed
 * together.
 */
#include "platform/pc/machine_description.h"

#include <algorithm>
#include <map>

#include "platform/pc/drive_timing_keys.h"
#include "platform/pc/machine_text.h"

namespace korvel::pc {

namespace {

// Returns a copy that owns its characters, so it may outlive the text it was cut from. Text of
// nothing but blanks gives an empty string.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// A key's position here is its index into dosDrives, both when reading and when writing, so the
// order must stay A to D.
constexpr std::array<std::string_view, DOS_DRIVES> DOS_DRIVE_KEYS{"drive-a", "drive-b", "drive-c", "drive-d"};

// Reads one value into the description; an empty string on success, otherwise what is wrong.
std::string readValue(MachineDescription& description, std::string_view key, const std::string& value) {
    if (key == "adapter") {
        if (value == "colour" || value == "color") {
            description.adapter = AdapterKind::COLOUR;
        } else if (value == "monochrome" || value == "mono") {
            description.adapter = AdapterKind::MONOCHROME;
        } else {
            return "adapter must be colour or monochrome, not " + quoted(value);
        }
        return {};
    }
    if (key == "seed") {
        // A number too large for 64 bits comes back empty as well, so it is reported as malformed
        // rather than cut down.
        const auto seed = decimalNumber(value, UINT64_MAX);
        if (!seed) return "malformed number " + quoted(value) + " for seed";
        description.seed = *seed;
        return {};
    }
    for (std::size_t letter = 0; letter < DOS_DRIVES; ++letter) {
        if (key == DOS_DRIVE_KEYS[letter]) {
            description.dosDrives[letter] = value;
            return {};
        }
    }
    // The length test comes first: it makes key[5] and key[6] readable and leaves at least one
    // character for the field. In "drive1.image" the digit picks slot 1 and the field is "image".
    if (key.size() > 7 && key.substr(0, 5) == "drive" && (key[5] == '0' || key[5] == '1') && key[6] == '.') {
        auto& slot = description.drives[static_cast<std::size_t>(key[5] - '0')];
        // The first key naming a drive creates it with the defaults of DriveDescription, whichever
        // key that is; later keys fill in the same drive.
        if (!slot) slot.emplace();
        DriveDescription& drive = *slot;
        const std::string_view field = key.substr(7);
        if (field == "geometry") {
            const auto geometry = parseGeometry(value);
            // Only the message text is passed up, because the parser puts its own file name and
            // line on it.
            if (!geometry) return geometry.problem().problem;
            drive.geometry = *geometry;
        } else if (field == "cmos-type") {
            const auto type = rangedNumber(value, "CMOS type", 1, 15);
            if (!type) return type.problem().problem;
            // The limits 1 to 15 make the cast lossless and keep the type within the nibble that
            // cmosFixedDiskTypes gives it.
            drive.cmosType = static_cast<std::uint8_t>(*type);
        } else if (field == "factory-format") {
            const auto fields = words(value);
            if (fields.size() == 1 && fields[0] == "unformatted") {
                // An absent interleave stands for an unformatted drive, which is also what a
                // description without this key gets.
                drive.factoryInterleave.reset();
            } else if (fields.size() == 2 && fields[0] == "interleave") {
                // Only the fixed limits are tested here. The geometry may stand on a later line,
                // so the comparison with the sectors per track is made at the end of
                // parseMachineDescription.
                const auto interleave = rangedNumber(fields[1], "interleave", 1, 16);
                if (!interleave) return interleave.problem().problem;
                drive.factoryInterleave = static_cast<std::uint8_t>(*interleave);
            } else {
                return "factory-format must be \"interleave N\" or \"unformatted\", not " + quoted(value);
            }
        } else if (field == "responding") {
            if (value != "yes" && value != "no") return "responding must be yes or no, not " + quoted(value);
            drive.responding = value == "yes";
        } else if (field == "image") {
            if (value.empty()) return "the image needs a file name";
            drive.image = value;
        } else if (field == "defects") {
            drive.defects = value;
        } else if (field == "format-state") {
            if (value.empty() || value.find('/') != std::string::npos) {
                return "format-state must be a file name in the machine directory, not " + quoted(value);
            }
            drive.formatState = value;
        } else {
            // Any other field is looked up among the timing keys, so a new entry in that table is
            // read here and written by formatMachineDescription without a change to either.
            const auto timing = std::find_if(DRIVE_TIMING_KEYS.begin(), DRIVE_TIMING_KEYS.end(),
                                             [&](const DriveTimingKey& known) { return known.name == field; });
            if (timing == DRIVE_TIMING_KEYS.end()) return "unknown key " + quoted(key);
            const auto parsed = parseTimingValue(*timing, value);
            if (!parsed) return parsed.problem().problem;
            // The table entry holds a pointer to a member, which selects the timing parameter to
            // set.
            drive.timing.*(timing->field) = *parsed;
        }
        return {};
    }
    return "unknown key " + quoted(key);
}

}  // namespace

// An absent drive contributes 0 to its nibble. Types 2 and 3 give 23h; type 2 with no second drive
// gives 20h.
std::uint8_t MachineDescription::cmosFixedDiskTypes() const {
    const unsigned high = drives[0] ? drives[0]->cmosType & 0x0F : 0;
    const unsigned low = drives[1] ? drives[1]->cmosType & 0x0F : 0;
    return static_cast<std::uint8_t>((high << 4) | low);
}

// Cuts the text at each 'x' and reads the parts in turn. "615x4" fills the first two numbers and
// leaves the preset sector count in the third; "615" alone stops with a count of 1 and is
// malformed.
Outcome<DiskGeometry> parseGeometry(std::string_view text) {
    const Diagnostic malformed{"", 0, "malformed geometry " + quoted(text) + " (CYLINDERSxHEADS or CYLINDERSxHEADSxSECTORS)"};
    std::array<std::uint64_t, 3> numbers{0, 0, IMAGE_SECTOR_SLOTS};
    std::size_t count = 0;
    std::string_view rest = text;
    while (true) {
        const std::size_t cross = rest.find('x');
        const std::string_view part = rest.substr(0, cross);
        // Testing the count first turns a fourth part into a malformed geometry before anything is
        // stored past the end of the array. An empty part, as after the last 'x' in "615x", is no
        // number and fails too.
        const auto number = count < numbers.size() ? decimalNumber(part, 0xFFFF) : std::nullopt;
        if (!number) return malformed;
        numbers[count++] = *number;
        if (cross == std::string_view::npos) break;
        rest = rest.substr(cross + 1);
    }
    if (count < 2) return malformed;
    // These casts may lose high bits, so the checks below look at the wide numbers: 260 heads
    // would narrow to 4 but is still refused as 260.
    const DiskGeometry geometry{static_cast<std::uint16_t>(numbers[0]), static_cast<std::uint8_t>(numbers[1]),
                                static_cast<std::uint8_t>(numbers[2])};
    if (numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0) {
        return Diagnostic{"", 0, "geometry " + quoted(text) + " has no cylinders, heads or sectors"};
    }
    if (numbers[0] > MAX_CYLINDERS || numbers[1] > MAX_HEADS || numbers[2] > IMAGE_SECTOR_SLOTS) {
        return Diagnostic{"", 0, "geometry " + quoted(text) + " is beyond the AT's 1024 cylinders, 16 heads, 17 sectors per track"};
    }
    return geometry;
}

std::string geometryText(const DiskGeometry& geometry) {
    return std::to_string(geometry.cylinders) + "x" + std::to_string(geometry.heads) + "x" +
           std::to_string(geometry.sectorsPerTrack);
}

// Stops at the first wrong line; the partly filled description is then dropped, so a caller gets a
// whole one or none.
Outcome<MachineDescription> parseMachineDescription(std::string_view text, std::string_view fileName) {
    MachineDescription description;
    std::map<std::string, unsigned, std::less<>> seen;  // key -> its line
    // Lines count from 1, so 0 means that no line has named the drive yet.
    std::array<unsigned, 2> driveLine{};                 // the first line naming each drive
    std::array<unsigned, 2> interleaveLine{};
    const auto fail = [&](unsigned line, std::string what) { return Diagnostic{std::string(fileName), line, std::move(what)}; };
    for (const TextLine& line : contentLines(text)) {
        if (trimmed(line.content).empty()) continue;
        // The split is at the first equals sign, so a value may contain further ones.
        const std::size_t equals = line.content.find('=');
        if (equals == std::string_view::npos) return fail(line.number, "expected KEY = VALUE");
        const std::string key = trimmed(line.content.substr(0, equals));
        const std::string value = trimmed(line.content.substr(equals + 1));
        if (key.empty()) return fail(line.number, "expected KEY = VALUE");
        if (const auto earlier = seen.find(key); earlier != seen.end()) {
            return fail(line.number, quoted(key) + " is given twice (first on line " + std::to_string(earlier->second) + ")");
        }
        if (std::string wrong = readValue(description, key, value); !wrong.empty()) return fail(line.number, wrong);
        seen.emplace(key, line.number);
        if (key.size() > 6 && key.substr(0, 5) == "drive" && (key[5] == '0' || key[5] == '1')) {
            const auto index = static_cast<std::size_t>(key[5] - '0');
            if (driveLine[index] == 0) driveLine[index] = line.number;
            if (key.substr(6) == ".factory-format") interleaveLine[index] = line.number;
        }
    }
    // These checks need the finished description. They blame the line that first named the drive,
    // or its factory-format line when the interleave is at fault.
    for (std::size_t index = 0; index < description.drives.size(); ++index) {
        const auto& drive = description.drives[index];
        if (!drive) continue;
        const std::string name = "drive" + std::to_string(index);
        // The keys seen show whether a geometry was given. For the image an empty name is enough,
        // since readValue refuses an empty one.
        if (!seen.contains(name + ".geometry")) return fail(driveLine[index], name + " has no " + name + ".geometry");
        if (drive->image.empty()) return fail(driveLine[index], name + " has no " + name + ".image");
        // With 17 sectors an interleave of 16 passes; with 9 sectors 9 is refused. A track of one
        // sector is exempt because even the least interleave, 1, would not be below it.
        if (drive->factoryInterleave && *drive->factoryInterleave >= drive->geometry.sectorsPerTrack &&
            drive->geometry.sectorsPerTrack > 1) {
            return fail(interleaveLine[index], "interleave " + std::to_string(*drive->factoryInterleave) +
                                                   " is not below the drive's " +
                                                   std::to_string(drive->geometry.sectorsPerTrack) + " sectors per track");
        }
    }
    // installedDrives reports 2 as soon as drive 1 is present, so drive 1 alone would be counted
    // as two drives.
    if (description.drives[1] && !description.drives[0]) return fail(driveLine[1], "drive1 needs a drive0");
    return description;
}

std::string formatMachineDescription(const MachineDescription& description) {
    std::string text = "# KORVEL machine description\n";
    text += std::string("adapter = ") + (description.adapter == AdapterKind::COLOUR ? "colour" : "monochrome") + "\n";
    text += "seed = " + std::to_string(description.seed) + "\n";
    for (std::size_t index = 0; index < description.drives.size(); ++index) {
        const auto& drive = description.drives[index];
        if (!drive) continue;
        const std::string name = "drive" + std::to_string(index) + ".";
        text += "\n" + name + "geometry = " + geometryText(drive->geometry) + "\n";
        text += name + "cmos-type = " + std::to_string(drive->cmosType) + "\n";
        text += name + "factory-format = " +
                (drive->factoryInterleave ? "interleave " + std::to_string(*drive->factoryInterleave) : "unformatted") + "\n";
        text += name + "responding = " + (drive->responding ? "yes" : "no") + "\n";
        text += name + "image = " + drive->image + "\n";
        // An empty format-state has to be left out, because readValue would refuse the line when
        // the text is read back.
        if (!drive->formatState.empty()) text += name + "format-state = " + drive->formatState + "\n";
        if (!drive->defects.empty()) text += name + "defects = " + drive->defects + "\n";
        // Every timing value is written, defaults included, so the text does not rely on the
        // defaults staying the same.
        for (const DriveTimingKey& key : DRIVE_TIMING_KEYS) {
            text += name + std::string(key.name) + " = " + timingValueText(key, drive->timing.*(key.field)) + "\n";
        }
    }
    text += "\n";
    for (std::size_t letter = 0; letter < DOS_DRIVES; ++letter) {
        if (!description.dosDrives[letter].empty()) {
            text += std::string(DOS_DRIVE_KEYS[letter]) + " = " + description.dosDrives[letter] + "\n";
        }
    }
    return text;
}

}  // namespace korvel::pc
