/*
 * Turns the words after init into a request, starting from the default machine and letting each
 * option replace part of it. One pass over the words records the choices, and a second pass over
 * the two drives then applies the format option, checks interleaves and reads defect files. The
 * split matters because those steps need each drive's final geometry, so options may come in any
 * order. The first problem met ends the reading and is returned in place of a request.
 */
#include "machine_init_options.h"

#include "command_words.h"
#include "platform/host/host_file.h"
#include "platform/pc/machine_text.h"
#include "platform/pc/memory_map.h"

namespace korvel::tools {

namespace {

// DRIVE: an AT drive type (`2`), a geometry (`1024x16`, CMOS type 1 unless `:T` follows), or `none`.
Outcome<std::optional<pc::DriveDescription>> readDrive(const std::string& word) {
    // An empty optional is a success here: it means no drive was asked for, while a Diagnostic
    // means the word could not be read.
    if (word == "none") return std::optional<pc::DriveDescription>();
    pc::DriveDescription described;
    described.factoryInterleave = host::FACTORY_INTERLEAVE;
    if (word.find('x') == std::string::npos) {
        const auto type = pc::decimalNumber(word, pc::DRIVE_TYPE_COUNT - 1);
        // Type 0 has to be refused, since the table lookup below subtracts one: type 2 reads entry
        // 1, and 0 would wrap round.
        if (!type || *type == 0) {
            return Diagnostic{"", 0, "drive " + pc::quoted(word) + " is neither an AT drive type (1 to 14), a geometry (1024x16[:T]) nor none"};
        }
        const pc::AtDriveType& rom = pc::AT_DRIVE_TYPES[*type - 1];
        described.geometry = pc::DiskGeometry{rom.cylinders, rom.heads, rom.sectorsPerTrack};
        described.cmosType = static_cast<std::uint8_t>(*type);
    } else {
        const GeometryWord read = KORVEL_TRY(readGeometryWord(word));
        described.geometry = read.geometry;
        if (read.cmosType) described.cmosType = *read.cmosType;
    }
    return std::optional(described);
}

}  // namespace

Outcome<InitRequest> readInitOptions(const std::vector<std::string>& words) {
    const auto fail = [](std::string problem) { return Diagnostic{"", 0, std::move(problem)}; };
    InitRequest request;
    request.setup = host::defaultMachineSetup();
    auto& description = request.setup.description;
    std::array<bool, 2> driveGiven{};
    std::array<std::string, 2> defectFiles;
    // Two levels: outer empty means neither option was given, inner empty means --unformatted, and
    // an inner number is the interleave.
    std::optional<std::optional<std::uint8_t>> factoryFormat;  // --unformatted or --interleave N

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Moves i on to the value, so the loop's own step passes over it and a value that starts
        // with a dash is not read as an option.
        const auto value = [&]() -> Outcome<std::string> {
            if (i + 1 >= words.size()) return fail(word + " needs a value");
            return words[++i];
        };
        if (word == "--mono") {
            description.adapter = pc::AdapterKind::MONOCHROME;
        } else if (word == "--drive0" || word == "--drive1") {
            const unsigned index = word == "--drive0" ? 0 : 1;
            const std::string drive = KORVEL_TRY(value());
            // Given twice, the later drive replaces the earlier one, unlike the format options,
            // which are refused the second time.
            description.drives[index] = KORVEL_TRY(readDrive(drive));
            driveGiven[index] = true;
        } else if (word == "--unformatted" || word == "--interleave") {
            if (factoryFormat) return fail("give one of --unformatted and --interleave N");
            if (word == "--unformatted") {
                factoryFormat.emplace(std::nullopt);
            } else {
                const std::string text = KORVEL_TRY(value());
                factoryFormat.emplace(KORVEL_TRY(readInterleaveWord(text)));
            }
        } else if (word == "--defects0" || word == "--defects1") {
            defectFiles[word == "--defects0" ? 0 : 1] = KORVEL_TRY(value());
        } else if (word == "--seed") {
            const std::string text = KORVEL_TRY(value());
            const auto seed = pc::decimalNumber(text, UINT64_MAX);
            if (!seed) return fail("malformed seed " + pc::quoted(text));
            description.seed = *seed;
        } else if (!word.empty() && word[0] == '-') {
            return fail("unknown option " + pc::quoted(word) + " (korvel-machine --help lists them)");
        } else if (request.directory.empty()) {
            request.directory = word;
        } else {
            return fail("one machine directory only, not also " + pc::quoted(word));
        }
    }
    if (request.directory.empty()) return fail("init needs the machine directory to create");
    // A drive other than the default one comes without the default drive's defects.
    for (unsigned index = 0; index < 2; ++index) {
        if (driveGiven[index]) request.setup.defects[index].clear();
    }
    // Runs after the defaults were cleared above, so a defect file read here is not wiped again.
    for (unsigned index = 0; index < 2; ++index) {
        auto& drive = description.drives[index];
        // One format option serves both drives and overrides the interleave that readDrive or the
        // default setup gave them.
        if (drive && factoryFormat) drive->factoryInterleave = *factoryFormat;
        // Also checks an interleave that came from the defaults, as a small geometry given by the
        // user may not suit it.
        if (drive && drive->factoryInterleave) KORVEL_TRY(interleaveFits(*drive->factoryInterleave, drive->geometry, index));
        if (defectFiles[index].empty()) continue;
        // Reached for example by --drive1 none with --defects1 FILE: without a drive there is no
        // geometry to read the list against.
        if (!drive) return fail("--defects" + std::to_string(index) + " is given for a drive that is not there");
        const std::string text = KORVEL_TRY(host::readRegularFile(defectFiles[index], host::DEFECT_LIST_MAX_BYTES));
        request.setup.defects[index] = KORVEL_TRY(pc::parseDefectList(text, defectFiles[index], drive->geometry));
    }
    // Checked on the final setup, so --drive0 none with --drive1 2 is refused in either order.
    if (description.drives[1] && !description.drives[0]) return fail("a second drive needs a first one (--drive0)");
    return request;
}

}  // namespace korvel::tools
