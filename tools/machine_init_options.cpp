#include "machine_init_options.h"

#include "command_words.h"
#include "platform/host/host_file.h"
#include "platform/pc/machine_text.h"
#include "platform/pc/memory_map.h"

namespace korvel::tools {

namespace {

// DRIVE: an AT drive type (`2`), a geometry (`1024x16`, CMOS type 1 unless `:T` follows), or `none`.
bool readDrive(const std::string& word, std::optional<pc::DriveDescription>& drive, std::string& problem) {
    if (word == "none") {
        drive.reset();
        return true;
    }
    pc::DriveDescription described;
    described.factoryInterleave = host::FACTORY_INTERLEAVE;
    if (word.find('x') == std::string::npos) {
        const auto type = pc::decimalNumber(word, pc::DRIVE_TYPE_COUNT - 1);
        if (!type || *type == 0) {
            problem = "drive " + pc::quoted(word) + " is neither an AT drive type (1 to 14), a geometry (1024x16[:T]) nor none";
            return false;
        }
        const pc::AtDriveType& rom = pc::AT_DRIVE_TYPES[*type - 1];
        described.geometry = pc::DiskGeometry{rom.cylinders, rom.heads, rom.sectorsPerTrack};
        described.cmosType = static_cast<std::uint8_t>(*type);
    } else {
        const auto read = readGeometryWord(word, problem);
        if (!read) return false;
        described.geometry = read->geometry;
        if (read->cmosType) described.cmosType = *read->cmosType;
    }
    drive = described;
    return true;
}

}  // namespace

std::optional<InitRequest> readInitOptions(const std::vector<std::string>& words, std::string& problem) {
    InitRequest request;
    request.setup = host::defaultMachineSetup();
    auto& description = request.setup.description;
    std::array<bool, 2> driveGiven{};
    std::array<std::string, 2> defectFiles;
    std::optional<std::optional<std::uint8_t>> factoryFormat;  // --unformatted or --interleave N

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const auto value = [&]() -> const std::string* {
            if (i + 1 >= words.size()) {
                problem = word + " needs a value";
                return nullptr;
            }
            return &words[++i];
        };
        if (word == "--mono") {
            description.adapter = pc::AdapterKind::MONOCHROME;
        } else if (word == "--drive0" || word == "--drive1") {
            const std::string* drive = value();
            const unsigned index = word == "--drive0" ? 0 : 1;
            if (!drive || !readDrive(*drive, description.drives[index], problem)) return std::nullopt;
            driveGiven[index] = true;
        } else if (word == "--unformatted" || word == "--interleave") {
            if (factoryFormat) {
                problem = "give one of --unformatted and --interleave N";
                return std::nullopt;
            }
            if (word == "--unformatted") {
                factoryFormat.emplace(std::nullopt);
            } else {
                const std::string* text = value();
                const auto interleave = text ? readInterleaveWord(*text, problem) : std::nullopt;
                if (!interleave) return std::nullopt;
                factoryFormat.emplace(*interleave);
            }
        } else if (word == "--defects0" || word == "--defects1") {
            const std::string* file = value();
            if (!file) return std::nullopt;
            defectFiles[word == "--defects0" ? 0 : 1] = *file;
        } else if (word == "--seed") {
            const std::string* text = value();
            if (!text) return std::nullopt;
            const auto seed = pc::decimalNumber(*text, UINT64_MAX);
            if (!seed) {
                problem = "malformed seed " + pc::quoted(*text);
                return std::nullopt;
            }
            description.seed = *seed;
        } else if (!word.empty() && word[0] == '-') {
            problem = "unknown option " + pc::quoted(word) + " (korvel-machine --help lists them)";
            return std::nullopt;
        } else if (request.directory.empty()) {
            request.directory = word;
        } else {
            problem = "one machine directory only, not also " + pc::quoted(word);
            return std::nullopt;
        }
    }
    if (request.directory.empty()) {
        problem = "init needs the machine directory to create";
        return std::nullopt;
    }
    // A drive other than the default one comes without the default drive's defects.
    for (unsigned index = 0; index < 2; ++index) {
        if (driveGiven[index]) request.setup.defects[index].clear();
    }
    for (unsigned index = 0; index < 2; ++index) {
        auto& drive = description.drives[index];
        if (drive && factoryFormat) drive->factoryInterleave = *factoryFormat;
        if (drive && drive->factoryInterleave && !interleaveFits(*drive->factoryInterleave, drive->geometry, index, problem)) {
            return std::nullopt;
        }
        if (defectFiles[index].empty()) continue;
        if (!drive) {
            problem = "--defects" + std::to_string(index) + " is given for a drive that is not there";
            return std::nullopt;
        }
        const auto text = host::readRegularFile(defectFiles[index], host::DEFECT_LIST_MAX_BYTES);
        if (!text) {
            problem = text.problem().text();
            return std::nullopt;
        }
        auto defects = pc::parseDefectList(*text, defectFiles[index], drive->geometry);
        if (!defects) {
            problem = defects.problem().text();
            return std::nullopt;
        }
        request.setup.defects[index] = std::move(*defects);
    }
    if (description.drives[1] && !description.drives[0]) {
        problem = "a second drive needs a first one (--drive0)";
        return std::nullopt;
    }
    return request;
}

}  // namespace korvel::tools
