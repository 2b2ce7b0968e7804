/*
 * Turns the text of a defect list into Defect values and back into text. parseDefectList bounds
 * the number of lines, splits each line into words and has readDefect check them against the
 * drive's geometry; the first message readDefect returns ends the parse as a Diagnostic with that
 * line's number. One table of names serves the parser, the formatter and the messages, so a kind
 * is spelled the same way in each direction. defectStatus stands apart: it gives the interrupt 13h
 * status of a defect already read.
 */
#include "platform/pc/defect_list.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "platform/fixed_disk.h"
#include "platform/pc/machine_text.h"

namespace korvel::pc {

namespace {

struct KindName {
    DefectKind kind;
    std::string_view name;
};
// Searched by name when parsing and by kind when formatting. A new kind needs an entry here, or
// its name is refused and it is written as "?"; readDefect's message for an unknown kind repeats
// these names by hand.
constexpr std::array<KindName, 9> KIND_NAMES{{
    {DefectKind::ECC, "ecc"},
    {DefectKind::CORRECTED, "corrected"},
    {DefectKind::IDNF, "idnf"},
    {DefectKind::AMNF, "amnf"},
    {DefectKind::SEEK, "seek"},
    {DefectKind::NOFORMAT, "noformat"},
    {DefectKind::TIMEOUT, "timeout"},
    {DefectKind::STATUS, "status"},
    {DefectKind::INTERMITTENT, "intermittent"},
}};

// The match is exact, case included: "ecc" is found, "ECC" is not.
std::optional<DefectKind> kindByName(std::string_view name) {
    for (const auto& entry : KIND_NAMES) {
        if (entry.name == name) return entry.kind;
    }
    return std::nullopt;
}

// The whole word must be a plain decimal number: "0.25" gives 0.25, while "1e-3" is refused
// because fixed notation stops reading at the "e".
std::optional<double> shareNumber(std::string_view word) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value,
                                              std::chars_format::fixed);
    // The finite check is needed for "nan", which from_chars accepts and which neither comparison
    // with 0 or 1 would catch.
    if (error != std::errc{} || end != word.data() + word.size() || !std::isfinite(value) || value < 0 ||
        value > 1) {
        return std::nullopt;
    }
    return value;
}

// Reads one defect line; an empty string on success, otherwise what is wrong.
std::string readDefect(const std::vector<std::string_view>& fields, const DiskGeometry& geometry,
                       Defect& defect) {
    // The count comes first because fields 0 to 3 are then indexed without further checks.
    if (fields.size() < 4) return "expected CYLINDER HEAD SECTOR KIND [SHARE]";
    if (fields.size() > 5) return "too many fields, expected CYLINDER HEAD SECTOR KIND [SHARE]";
    // KIND is read before the place, since it decides whether HEAD and SECTOR must be "*" and what
    // a fifth field means.
    const auto kind = kindByName(fields[3]);
    if (!kind) {
        return "unknown kind " + quoted(fields[3]) +
               " (ecc, corrected, idnf, amnf, seek, noformat, timeout, status, intermittent)";
    }
    defect.kind = *kind;

    const auto cylinder = decimalNumber(fields[0], 0xFFFF);
    if (!cylinder) return "malformed cylinder " + quoted(fields[0]);
    // Cylinders count from 0: with 615 cylinders, 614 is the last one accepted.
    if (*cylinder >= geometry.cylinders) {
        return "cylinder " + std::to_string(*cylinder) + " is beyond the drive's " +
               std::to_string(geometry.cylinders) + " cylinders";
    }
    defect.cylinder = static_cast<std::uint16_t>(*cylinder);

    // A seek failure belongs to no single head or sector, so both stars are required and stored as
    // their marker values. For the other kinds HEAD must be a number.
    if (defect.kind == DefectKind::SEEK) {
        if (fields[1] != "*" || fields[2] != "*") return "seek fails at a whole cylinder: HEAD and SECTOR must be *";
        defect.head = ALL_HEADS;
        defect.sector = WHOLE_TRACK;
    } else {
        const auto head = decimalNumber(fields[1], 0xFF);
        if (!head) return "malformed head " + quoted(fields[1]);
        if (*head >= geometry.heads) {
            return "head " + std::to_string(*head) + " is beyond the drive's " + std::to_string(geometry.heads) +
                   " heads";
        }
        defect.head = static_cast<std::uint8_t>(*head);
        if (fields[2] == "*") {
            defect.sector = WHOLE_TRACK;
        } else {
            const auto sector = decimalNumber(fields[2], 0xFF);
            // Too large a number gets a message that names the drive's limit; rangedNumber below
            // judges the rest. Its lower bound of 1 matters: a sector 0 let through would be
            // stored as WHOLE_TRACK and silently mean the whole track.
            if (sector && *sector > geometry.sectorsPerTrack) {
                return "sector " + std::to_string(*sector) + " is beyond the drive's " +
                       std::to_string(geometry.sectorsPerTrack) + " sectors per track";
            }
            if (const auto inRange = rangedNumber(fields[2], "sector", 1, geometry.sectorsPerTrack,
                                                  "1 to " + std::to_string(geometry.sectorsPerTrack) + ", or *");
                !inRange) {
                return inRange.problem().problem;
            }
            defect.sector = static_cast<std::uint8_t>(*sector);
        }
        if (defect.kind == DefectKind::NOFORMAT && defect.sector != WHOLE_TRACK) {
            return "noformat concerns a whole track: SECTOR must be *";
        }
    }

    // The fifth field is two hexadecimal digits for status, a fraction for intermittent, and an
    // error for the other kinds.
    const bool hasShare = fields.size() == 5;
    if (defect.kind == DefectKind::STATUS) {
        if (!hasShare) return "status needs the status as two hexadecimal digits, e.g. 20 or BB";
        const auto status = hexadecimalNumber(fields[4], 0xFF);
        // 00 is refused because it is the BIOS's status for success. The length check turns away
        // "0BB", whose value alone would fit.
        if (!status || *status == 0 || fields[4].size() > 2) {
            return "malformed status " + quoted(fields[4]) + " (01 to FF, hexadecimal)";
        }
        defect.status = static_cast<std::uint8_t>(*status);
    } else if (defect.kind == DefectKind::INTERMITTENT) {
        if (!hasShare) return "intermittent needs the share of tries that fail, 0 to 1";
        const auto share = shareNumber(fields[4]);
        if (!share) return "malformed share " + quoted(fields[4]) + " (0 to 1)";
        defect.share = *share;
    } else if (hasShare) {
        return std::string(defectKindName(defect.kind)) + " takes no SHARE";
    }
    return {};
}

}  // namespace

// The view returned points at a string literal, so it stays valid for the whole run.
std::string_view defectKindName(DefectKind kind) {
    for (const auto& entry : KIND_NAMES) {
        if (entry.kind == kind) return entry.name;
    }
    return "?";
}

// Takes the whole defect, not just its kind, because STATUS carries its own value. The share of an
// INTERMITTENT defect plays no part here: the status is the one given on a try that does fail.
std::uint8_t defectStatus(const Defect& defect) {
    switch (defect.kind) {
        case DefectKind::ECC: return disk_status::UNCORRECTABLE_ECC;
        case DefectKind::CORRECTED: return disk_status::CORRECTED_ECC;
        case DefectKind::IDNF: return disk_status::RECORD_NOT_FOUND;
        case DefectKind::AMNF: return disk_status::ADDRESS_MARK_NOT_FOUND;
        case DefectKind::SEEK: return disk_status::SEEK_FAILED;
        case DefectKind::NOFORMAT: return disk_status::WRITE_FAULT;
        case DefectKind::TIMEOUT: return disk_status::TIME_OUT;
        case DefectKind::STATUS: return defect.status;
        case DefectKind::INTERMITTENT: return disk_status::UNCORRECTABLE_ECC;
    }
    return disk_status::UNDEFINED_ERROR;
}

Outcome<DefectList> parseDefectList(std::string_view text, std::string_view fileName, const DiskGeometry& geometry) {
    // Counted before the lines are split: a file named by mistake must not take the memory.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                       (!text.empty() && text.back() != '\n' ? 1 : 0);
    // Blank and comment lines count too. "a\nb" and "a\nb\n" both come to 2 lines, and an empty
    // text to 0, which parses to an empty list.
    if (lines > DEFECT_LIST_MAX_LINES) {
        return Diagnostic{std::string(fileName), 0,
                          "has " + std::to_string(lines) + " lines; a defect list holds at most " +
                              std::to_string(DEFECT_LIST_MAX_LINES)};
    }
    DefectList defects;
    for (const TextLine& line : contentLines(text)) {
        const auto fields = words(line.content);
        if (fields.empty()) continue;
        Defect defect;
        // The first bad line ends the parse and no partial list is returned. Defects keep the
        // order of their lines, and repeated ones are kept as they are.
        if (std::string wrong = readDefect(fields, geometry, defect); !wrong.empty()) {
            return Diagnostic{std::string(fileName), line.number, std::move(wrong)};
        }
        defects.push_back(defect);
    }
    return defects;
}

// Only what a Defect holds is written, so comments and blank lines of a list that was parsed do
// not come back.
std::string formatDefectList(const DefectList& defects) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (const Defect& defect : defects) {
        text += std::to_string(defect.cylinder);
        text += ' ';
        text += defect.head == ALL_HEADS ? std::string("*") : std::to_string(defect.head);
        text += ' ';
        text += defect.wholeTrack() ? std::string("*") : std::to_string(defect.sector);
        text += ' ';
        text += defectKindName(defect.kind);
        if (defect.kind == DefectKind::STATUS) {
            text += ' ';
            // Two digits each time, high one first: status 0Bh is written "0B".
            text += HEX[defect.status >> 4];
            text += HEX[defect.status & 0xF];
        } else if (defect.kind == DefectKind::INTERMITTENT) {
            // to_chars writes the shortest digits that read back as the same double, and the fixed
            // form because shareNumber takes no exponent. The buffer is long for that reason:
            // 5e-324, the smallest positive double, takes 326 characters.
            std::array<char, 400> share{};
            const auto result = std::to_chars(share.data(), share.data() + share.size(), defect.share,
                                              std::chars_format::fixed);
            text += ' ';
            text.append(share.data(), result.ptr);
        }
        text += '\n';
    }
    return text;
}

}  // namespace korvel::pc
