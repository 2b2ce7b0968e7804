#include "command_words.h"

#include "platform/pc/machine_description.h"
#include "platform/pc/machine_text.h"

namespace korvel::tools {

std::optional<CommandWords> readCommandWords(const std::vector<std::string>& words, const CommandShape& shape,
                                             std::string& problem) {
    CommandWords read;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool valued = shape.valued.count(word) != 0;
        if (valued || shape.flags.count(word) != 0) {
            if (read.has(word)) {
                problem = word + " is given twice";
                return std::nullopt;
            }
            if (valued && i + 1 >= words.size()) {
                problem = word + " needs a value";
                return std::nullopt;
            }
            read.options[word] = valued ? words[++i] : std::string();
        } else if (word.size() > 1 && word[0] == '-') {
            problem = "unknown option " + pc::quoted(word) + " for " + shape.command + " (korvel-machine --help lists them)";
            return std::nullopt;
        } else if (read.positional.size() < shape.positional.size()) {
            read.positional.push_back(word);
        } else {
            problem = std::string(shape.command) + " takes " + std::to_string(shape.positional.size()) +
                      " words besides its options, not also " + pc::quoted(word);
            return std::nullopt;
        }
    }
    if (read.positional.size() < shape.positional.size()) {
        problem = std::string(shape.command) + " needs " + shape.positional[read.positional.size()];
        return std::nullopt;
    }
    return read;
}

std::optional<unsigned> driveOption(const CommandWords& words, std::string& problem) {
    const std::string* text = words.option("--drive");
    if (text == nullptr) return 0u;
    const auto drive = pc::rangedNumber(*text, "drive", 0, 1, problem, "0 or 1");
    if (!drive) return std::nullopt;
    return static_cast<unsigned>(*drive);
}

std::optional<GeometryWord> readGeometryWord(const std::string& word, std::string& problem) {
    const std::size_t colon = word.find(':');
    GeometryWord read;
    const auto geometry = pc::parseGeometry(std::string_view(word).substr(0, colon), problem);
    if (!geometry) return std::nullopt;
    read.geometry = *geometry;
    if (colon != std::string::npos) {
        const auto type = pc::rangedNumber(std::string_view(word).substr(colon + 1), "CMOS type", 1, 15, problem,
                                           "1 to 15 after the colon");
        if (!type) {
            problem = pc::quoted(word) + ": " + problem;
            return std::nullopt;
        }
        read.cmosType = static_cast<std::uint8_t>(*type);
    }
    return read;
}

std::optional<std::uint8_t> readInterleaveWord(const std::string& word, std::string& problem) {
    const auto interleave = pc::rangedNumber(word, "interleave", 1, 16, problem);
    if (!interleave) return std::nullopt;
    return static_cast<std::uint8_t>(*interleave);
}

bool interleaveFits(unsigned interleave, const pc::DiskGeometry& geometry, unsigned index, std::string& problem) {
    if (interleave < geometry.sectorsPerTrack || geometry.sectorsPerTrack <= 1) return true;
    problem = "interleave " + std::to_string(interleave) + " is not below the " + std::to_string(geometry.sectorsPerTrack) +
              " sectors per track of drive " + std::to_string(index);
    return false;
}

}  // namespace korvel::tools
