/*
 * Turns the words after a tool command into positional words and options, and checks the option
 * values and geometry words given with them. readCommandWords sorts the words by the command's
 * CommandShape without interpreting them; the other functions then convert single words to numbers
 * within a range. A problem comes back as a Diagnostic in the Outcome, and KORVEL_TRY hands an
 * inner call's problem on to the caller.
 */
#include "command_words.h"

#include "platform/pc/machine_description.h"
#include "platform/pc/machine_text.h"

namespace korvel::tools {

// One pass from left to right, so options may stand before, between or after the positional words,
// and the first problem met is the one reported.
Outcome<CommandWords> readCommandWords(const std::vector<std::string>& words, const CommandShape& shape) {
    const auto fail = [](std::string problem) { return Diagnostic{"", 0, std::move(problem)}; };
    CommandWords read;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        const bool valued = shape.valued.count(word) != 0;
        if (valued || shape.flags.count(word) != 0) {
            if (read.has(word)) return fail(word + " is given twice");
            // Must be checked before the next word is taken, or words[++i] would read past the
            // end. That next word becomes the value even if it looks like an option itself.
            if (valued && i + 1 >= words.size()) return fail(word + " needs a value");
            read.options[word] = valued ? words[++i] : std::string();
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" is not caught here and counts as a positional word.
            return fail("unknown option " + pc::quoted(word) + " for " + shape.command + " (korvel-machine --help lists them)");
        } else if (read.positional.size() < shape.positional.size()) {
            read.positional.push_back(word);
        } else {
            return fail(std::string(shape.command) + " takes " + std::to_string(shape.positional.size()) +
                        " words besides its options, not also " + pc::quoted(word));
        }
    }
    // The number of words read is also the index of the first missing one, so the message names
    // that word.
    if (read.positional.size() < shape.positional.size()) {
        return fail(std::string(shape.command) + " needs " + shape.positional[read.positional.size()]);
    }
    return read;
}

Outcome<unsigned> driveOption(const CommandWords& words) {
    const std::string* text = words.option("--drive");
    if (text == nullptr) return 0u;
    return static_cast<unsigned>(KORVEL_TRY(pc::rangedNumber(*text, "drive", 0, 1, "0 or 1")));
}

Outcome<GeometryWord> readGeometryWord(const std::string& word) {
    const std::size_t colon = word.find(':');
    GeometryWord read;
    // Without a colon, substr(0, npos) yields the whole word. "1024x16:1" splits into "1024x16"
    // here and "1" for the type.
    read.geometry = KORVEL_TRY(pc::parseGeometry(std::string_view(word).substr(0, colon)));
    if (colon != std::string::npos) {
        const auto type = pc::rangedNumber(std::string_view(word).substr(colon + 1), "CMOS type", 1, 15,
                                           "1 to 15 after the colon");
        if (!type) return Diagnostic{"", 0, pc::quoted(word) + ": " + type.problem().text()};
        read.cmosType = static_cast<std::uint8_t>(*type);
    }
    return read;
}

Outcome<std::uint8_t> readInterleaveWord(const std::string& word) {
    return static_cast<std::uint8_t>(KORVEL_TRY(pc::rangedNumber(word, "interleave", 1, 16)));
}

Outcome<Done> interleaveFits(unsigned interleave, const pc::DiskGeometry& geometry, unsigned index) {
    // With 17 sectors per track interleave 16 passes, with 16 it is refused. A track of one sector
    // accepts any interleave, since no value from 1 up could be below 1.
    if (interleave < geometry.sectorsPerTrack || geometry.sectorsPerTrack <= 1) return Done{};
    return Diagnostic{"", 0, "interleave " + std::to_string(interleave) + " is not below the " +
                                 std::to_string(geometry.sectorsPerTrack) + " sectors per track of drive " +
                                 std::to_string(index)};
}

}  // namespace korvel::tools
