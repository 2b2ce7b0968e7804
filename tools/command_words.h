// The words after a korvel-machine command other than init: the positional words it needs, in
// order, and its options, each `--NAME VALUE` or a flag alone.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/outcome.h"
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

// The words, or the problem that names what is wrong (an unknown option, one given twice, a
// missing value, too many or too few words).
Outcome<CommandWords> readCommandWords(const std::vector<std::string>& words, const CommandShape& shape);

// `--drive N`: 0 (unless given) or 1.
Outcome<unsigned> driveOption(const CommandWords& words);

// A drive's geometry as a word, `1024x16` (17 sectors per track) or `306x4x16`, with the CMOS
// type after a colon when one is given (`1024x16:1`).
struct GeometryWord {
    pc::DiskGeometry geometry;
    std::optional<std::uint8_t> cmosType;
};
Outcome<GeometryWord> readGeometryWord(const std::string& word);

// `--interleave N`'s value: 1 to 16.
Outcome<std::uint8_t> readInterleaveWord(const std::string& word);
// Done when drive `index` of `geometry` can be formatted at `interleave` (below its sectors per
// track), else the problem.
Outcome<Done> interleaveFits(unsigned interleave, const pc::DiskGeometry& geometry, unsigned index);

}  // namespace korvel::tools
