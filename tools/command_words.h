// The words after a korvel-machine command other than init: the positional words it needs, in
// order, and its options, each `--NAME VALUE` or a flag alone.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/disk_geometry.h"

namespace korvel::tools {

struct CommandWords {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // a flag's value is empty

    bool has(const std::string& option) const { return options.count(option) != 0; }
    const std::string* option(const std::string& name) const {
        const auto found = options.find(name);
        return found == options.end() ? nullptr : &found->second;
    }
};

struct CommandShape {
    const char* command;                 // for the messages, as in "import"
    std::vector<const char*> positional;  // what each positional word is, as in "the machine directory"
    std::set<std::string> valued;        // options taking a value
    std::set<std::string> flags;         // options alone
};

// On a problem (an unknown option, one given twice, a missing value, too many or too few words)
// returns nullopt with a message naming it in `problem`.
std::optional<CommandWords> readCommandWords(const std::vector<std::string>& words, const CommandShape& shape,
                                             std::string& problem);

// `--drive N`: 0 (unless given) or 1.
std::optional<unsigned> driveOption(const CommandWords& words, std::string& problem);

// A drive's geometry as a word, `1024x16` (17 sectors per track) or `306x4x16`, with the CMOS
// type after a colon when one is given (`1024x16:1`).
struct GeometryWord {
    pc::DiskGeometry geometry;
    std::optional<std::uint8_t> cmosType;
};
std::optional<GeometryWord> readGeometryWord(const std::string& word, std::string& problem);

// `--interleave N`'s value: 1 to 16.
std::optional<std::uint8_t> readInterleaveWord(const std::string& word, std::string& problem);
// Whether drive `index` of `geometry` can be formatted at `interleave` (below its sectors per
// track); false with the problem in `problem`.
bool interleaveFits(unsigned interleave, const pc::DiskGeometry& geometry, unsigned index, std::string& problem);

}  // namespace korvel::tools
