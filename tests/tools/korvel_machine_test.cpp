// korvel-machine as a user runs it: init then show, the options, and mistakes ending with status 2
// and a message naming the problem.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/host/machine_directory.h"
#include "platform/pc/clock.h"
#include "platform/pc/scripted_keys.h"
#include "machine_report.h"
#include "machine_tool.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Runs the tool on scratch directories and compares its exit status, output and error text with
// literal expectations. Most tests create a machine with init and read it back with show, so
// show's text is the main evidence of what init wrote. Where show has to find flagged or oddly
// ordered tracks, machineWithFlaggedTracks loads the new directory inside the test process and
// formats a few tracks through the emulated disk before show runs. The JSON test turns the
// document back into show's text with showTextFromJson and demands an exact match, while the
// expectLines checks only look for fragments.
void expectLines(const std::string& output, const std::vector<const char*>& lines) {
    // Each entry is a plain substring searched from the start of the output, so neither order nor
    // neighbouring lines are checked. A trailing newline in an entry pins the end of a line, but
    // nothing pins its start. EXPECT keeps the loop going, so one run reports every missing entry.
    for (const char* line : lines) EXPECT_NE(output.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << output;
}

TEST(KorvelMachine, InitThenShowTheDefaultMachine) {
    TemporaryDirectory temporary;
    const std::string dir = temporary.path() + "/m";
    const ProcessResult init = tool({"init", dir}, temporary.path());
    // Fatal, because without a machine directory the show run below would only fail again with a
    // less useful message.
    ASSERT_EQ(init.exitStatus, 0) << init.standardError;
    const ProcessResult show = tool({"show", dir}, temporary.path());
    ASSERT_EQ(show.exitStatus, 0) << show.standardError;
    // The track total is cylinders times heads: 615 x 4 = 2460, all formatted at interleave 3
    // because init was given no options.
    expectLines(show.standardOutput, {
        "display: colour\n",
        "drive 0 (80h): 615 cylinders, 4 heads, 17 sectors per track; CMOS type 2\n",
        "  format state: 2460 of 2460 tracks formatted; interleave found: 3 (2460 tracks)\n",
        "  tracks flagged bad (cylinder/head): none\n",
        "  defects (drive0-defects.txt): 6\n",
        "    cylinder 102, head 1, sector 9: ecc (status 10h)\n",
        "    cylinder 217, head 0, whole track: ecc (status 10h)\n",
        "    cylinder 347, head 3, sector 4: corrected (status 11h)\n",
        "    cylinder 411, head 2, sector 12: idnf (status 04h)\n",
        "    cylinder 488, head 0, sector 6: amnf (status 02h)\n",
        "    cylinder 530, head 1, whole track: intermittent (status 10h on 0.25 of tries)\n",
        "  timing: spindle-rpm 3600, seek-track-to-track 10 ms, seek-average 50 ms, seek-full-stroke 135 ms, "
        "seek-settle 15 ms, head-switch 2.2 ms, command-time 0.2 ms, sector-transfer 0.3 ms, format-revolutions 5\n",
        "drive 1 (81h): none\n",
        "drive directories: A: a B: b C: (current directory) D: none\n",
    });
    // init writes the drive's timing model into the description, where it can be changed.
    expectLines(temporary.read("m/machine.txt"), {"drive0.spindle-rpm = 3600\n", "drive0.head-switch = 2.2 ms\n",
                                                  "drive0.format-revolutions = 5\n"});
    // The maker's label lists each defect's track as head and cylinder.
    expectLines(temporary.read("m/drive0-label.txt"),
                {"HEAD  CYL\n", "   1    102\n", "   0    217\n", "   3    347\n", "   2    411\n", "   0    488\n", "   1    530\n"});
}

// Two drives, one with defects of several kinds, and on drive 0 a track formatted bad, one with
// sectors flagged bad and one in no interleave's order, formatted through the controller.
std::string machineWithFlaggedTracks(const TemporaryDirectory& temporary) {
    // Columns are cylinder, head, sector and kind; a star in the head or sector column widens the
    // defect, so the first line comes out of show as "every head, whole track". The status kind
    // takes its code in hex: BB is shown as BBh.
    const std::string defects = temporary.write("d1.txt", "# drive 1\n10 * * seek\n20 5 * noformat\n30 2 7 status BB\n");
    const std::string dir = temporary.path() + "/m";
    // Unformatted drives matter here: the tracks formatted below are then the only ones show can
    // count, which keeps its totals at 3 for drive 0 and 1 for drive 1.
    const ProcessResult init = tool({"init", dir, "--mono", "--drive0", "1024x16:1", "--drive1", "3", "--unformatted",
                                     "--defects1", defects, "--seed", "99"},
                                    temporary.path());
    // GoogleTest's ASSERT macros return without a value and so cannot be used in a function
    // returning a string. Failures are recorded with EXPECT, and the steps that need a result test
    // it again and return early.
    EXPECT_EQ(init.exitStatus, 0) << init.standardError;
    auto loaded = host::MachineDirectory::load(dir);
    EXPECT_TRUE(loaded) << loaded.problem().text();
    if (!loaded) return dir;
    // Locals are destroyed in reverse order, so the assembled machine goes before the clock, the
    // keys and the directory it was built from. All of them are gone when the caller runs show on
    // the same directory.
    const auto directory = std::move(*loaded);
    pc::ScriptedKeys keys;
    pc::ManualClock clock;
    auto assembled = pc::Machine::assemble(directory->description(), directory->backends(keys, clock, {}));
    EXPECT_TRUE(assembled) << assembled.problem().text();
    if (!assembled) return dir;
    pc::Machine& machine = **assembled;
    // Two bytes for each of the 17 sectors: the flag at 2 * s and the sector number at 2 * s + 1.
    // The one table is edited from call to call, so the order of the steps below matters.
    std::array<std::uint8_t, 34> table{};
    // The comma makes both assignments the loop body. Every sector is flagged 80h and the numbers
    // run 1 to 17 in order, which show reports as interleave 1.
    for (std::uint8_t s = 0; s < 17; ++s) table[2 * s] = 0x80, table[2 * s + 1] = static_cast<std::uint8_t>(s + 1);
    // With all 17 flags set, show lists the track as a whole, 1000/15, and not its single sectors.
    EXPECT_EQ(machine.platform().disk.formatTrack(0x80, DiskAddress::of(1000, 15), 3, table), 0x00);
    // Clearing the first flag leaves sector 1 good and sectors 2 to 17 bad, so track 3/2 is no
    // longer bad as a whole and show lists its 16 sectors one by one.
    table[0] = 0x00;
    EXPECT_EQ(machine.platform().disk.formatTrack(0x80, DiskAddress::of(3, 2), 3, table), 0x00);
    // Index 4 holds sector number 5, hence the expected 7/1/5. This track goes to the second
    // drive, 81h.
    for (std::uint8_t s = 0; s < 17; ++s) table[2 * s] = s == 4 ? 0x80 : 0x00;
    EXPECT_EQ(machine.platform().disk.formatTrack(0x81, DiskAddress::of(7, 1), 3, table), 0x00);
    // Byte 8 is the flag of index 4, the last one still set. Track 5/0 then differs from a good
    // track only in its sector order.
    table[8] = 0x00;
    std::swap(table[1], table[3]);  // sectors 2, 1, 3, ...: no interleave's order
    EXPECT_EQ(machine.platform().disk.formatTrack(0x80, DiskAddress::of(5, 0), 3, table), 0x00);
    return dir;
}

TEST(KorvelMachine, InitOptionsAndWhatShowFindsAfterAFormat) {
    TemporaryDirectory temporary;
    const std::string dir = machineWithFlaggedTracks(temporary);
    const ProcessResult show = tool({"show", dir}, temporary.path());
    ASSERT_EQ(show.exitStatus, 0) << show.standardError;
    // Register 12h holds drive 0's type in the high digit and drive 1's in the low one: types 1
    // and 3 give 13h. Drive 0 has 1024 x 16 = 16384 tracks, of which 1000/15 and 3/2 are at
    // interleave 1 and 5/0 has no regular order; drive 1 has 615 x 6 = 3690.
    expectLines(show.standardOutput, {
        "display: monochrome\n",
        "seed: 99\n",
        "CMOS register 12h: 13h\n",
        "drive 0 (80h): 1024 cylinders, 16 heads, 17 sectors per track; CMOS type 1\n",
        "  format state: 3 of 16384 tracks formatted; interleave found: 1 (2 tracks), no regular order (1 tracks)\n",
        "  tracks flagged bad (cylinder/head): 1000/15\n",
        "  sectors flagged bad (cylinder/head/sector): 3/2/2 3/2/3 3/2/4 3/2/5 3/2/6 3/2/7 3/2/8 3/2/9 3/2/10 3/2/11 "
        "3/2/12 3/2/13 3/2/14 3/2/15 3/2/16 3/2/17\n",
        "drive 1 (81h): 615 cylinders, 6 heads, 17 sectors per track; CMOS type 3\n",
        "  format state: 1 of 3690 tracks formatted; interleave found: 1 (1 tracks)\n",
        "  sectors flagged bad (cylinder/head/sector): 7/1/5\n",
        "    cylinder 10, every head, whole track: seek (status 40h)\n",
        "    cylinder 20, head 5, whole track: noformat (status CCh)\n",
        "    cylinder 30, head 2, sector 7: status (status BBh)\n",
    });
}

// show's text written again from nothing but the JSON document's facts.
std::string showTextFromJson(const nlohmann::json& doc) {
    // Two upper-case digits, padded with a zero, as in 04h; the callers add the h. The buffer has
    // room for three digits and the terminator, enough for the byte values passed here.
    const auto hex = [](unsigned value) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", value);
        return std::string(text);
    };
    // Joins one place's numbers with slashes and puts a space before each place: cylinder 3, head
    // 2, sector 4 becomes " 3/2/4". The separator starts again as a space for every place. An
    // empty list gives " none", its leading space included, because the labels end at the colon.
    const auto places = [](const nlohmann::json& list, std::initializer_list<const char*> keys) {
        std::string text;
        for (const auto& place : list) {
            const char* separator = " ";
            for (const char* key : keys) text += separator + std::to_string(place.at(key).get<unsigned>()), separator = "/";
        }
        return text.empty() ? std::string(" none") : text;
    };
    std::ostringstream out;
    out << "machine " << doc.at("machine").get<std::string>() << "\n";
    out << "display: " << doc.at("adapter").get<std::string>() << "\n";
    out << "seed: " << doc.at("seed").get<std::uint64_t>() << "\n";
    out << "CMOS register 12h: " << hex(doc.at("cmos_fixed_disk_types").get<unsigned>()) << "h\n";
    // The array must have an entry for both drives, since at() throws when an index or key is
    // missing. An absent drive is a null entry, not a shorter array.
    for (unsigned index = 0; index < 2; ++index) {
        const nlohmann::json& drive = doc.at("drives").at(index);
        out << "drive " << index << " (" << hex(0x80 + index) << "h): ";
        if (drive.is_null()) {
            out << "none\n";
            continue;
        }
        // The text above is built from the loop index, so a wrong number in the document would not
        // show up in the comparison. These two fields are therefore checked directly.
        EXPECT_EQ(drive.at("drive"), index);
        EXPECT_EQ(drive.at("bios_drive"), 0x80 + index);
        const nlohmann::json& geometry = drive.at("geometry");
        // Whole numbers can be streamed as JSON values because they print as plain digits. Strings
        // go through get, as streaming them would add quotation marks.
        out << geometry.at("cylinders") << " cylinders, " << geometry.at("heads") << " heads, "
            << geometry.at("sectors_per_track") << " sectors per track; CMOS type " << drive.at("cmos_type")
            << (drive.at("responding").get<bool>() ? "" : "; does not respond") << "\n";
        out << "  image: " << drive.at("image").get<std::string>() << "\n";
        const nlohmann::json& format = drive.at("format");
        out << "  format state: " << format.at("formatted_tracks") << " of " << format.at("tracks") << " tracks formatted";
        // On a drive where neither a regular nor an irregular track was found, the whole
        // interleave clause is left out, and the line ends after the track counts.
        if (!format.at("interleaves").empty() || format.at("irregular_tracks") != 0) {
            out << "; interleave found:";
            const char* separator = " ";
            for (const auto& found : format.at("interleaves")) {
                out << separator << found.at("interleave") << " (" << found.at("tracks") << " tracks)";
                separator = ", ";
            }
            // Uses whatever separator the loop left behind: a comma after at least one interleave,
            // as in "1 (2 tracks), no regular order (1 tracks)", or a single space when irregular
            // tracks are all there is.
            if (format.at("irregular_tracks") != 0) out << separator << "no regular order (" << format.at("irregular_tracks") << " tracks)";
        }
        out << "\n";
        out << "  tracks flagged bad (cylinder/head):" << places(format.at("bad_tracks"), {"cylinder", "head"}) << "\n";
        out << "  sectors flagged bad (cylinder/head/sector):"
            << places(format.at("bad_sectors"), {"cylinder", "head", "sector"}) << "\n";
        out << "  tracks formatted with no sectors (cylinder/head):" << places(format.at("empty_tracks"), {"cylinder", "head"})
            << "\n";
        const nlohmann::json& defects = drive.at("defects");
        out << "  defects";
        // A null defect_list means there is no file name to show, so the parentheses go too.
        if (!drive.at("defect_list").is_null()) out << " (" << drive.at("defect_list").get<std::string>() << ")";
        out << ": " << (defects.empty() ? std::string("none") : std::to_string(defects.size())) << "\n";
        for (const auto& defect : defects) {
            out << "    cylinder " << defect.at("cylinder");
            // Null stands for the star of the defect list: every head here, the whole track on the
            // next line. Both branches are made strings so that the conditional has one type.
            out << (defect.at("head").is_null() ? std::string(", every head") : ", head " + defect.at("head").dump());
            out << (defect.at("sector").is_null() ? std::string(", whole track") : ", sector " + defect.at("sector").dump());
            out << ": " << defect.at("kind").get<std::string>();
            // Only a defect that fails on part of the tries carries a share, so the key's presence
            // picks the wording. A share of 0.25 prints as "10h on 0.25 of tries".
            if (defect.contains("share")) {
                out << " (status " << hex(defect.at("status").get<unsigned>()) << "h on " << defect.at("share").get<double>()
                    << " of tries)";
            } else {
                out << " (status " << hex(defect.at("status").get<unsigned>()) << "h)";
            }
            out << "\n";
        }
        out << "  timing:";
        const char* separator = " ";
        // Names, order and value text come from the project's own table and functions, so this
        // loop proves that the JSON holds each timing value, not that the wording is right. The
        // wording is pinned by the literal timing line in InitThenShowTheDefaultMachine.
        for (const pc::DriveTimingKey& key : pc::DRIVE_TIMING_KEYS) {
            out << separator << key.name << " " << pc::timingValueText(key, drive.at("timing").at(tools::timingJsonKey(key)).get<std::uint32_t>());
            separator = ", ";
        }
        out << "\n";
    }
    out << "drive directories:";
    for (const char* letter : {"A", "B", "C", "D"}) {
        // Each of the four letters must be present as a key; a letter without a directory is null
        // and prints as "none".
        const nlohmann::json& directory = doc.at("drive_directories").at(letter);
        out << " " << letter << ": ";
        if (directory.is_null()) {
            out << "none";
            continue;
        }
        const std::string name = directory.at("directory").get<std::string>();
        // The document says "current" where the text has "(current directory)"; other names are
        // printed unchanged.
        out << (name == "current" ? std::string("(current directory)") : name);
        if (!directory.at("present").get<bool>()) out << " (missing)";
    }
    out << "\n";
    return out.str();
}

TEST(KorvelMachine, ShowJsonParsesAndHoldsWhatShowPrints) {
    TemporaryDirectory temporary;
    const std::string flagged = machineWithFlaggedTracks(temporary);
    const TemporaryMachine defaults;  // defects of every common kind, an intermittent one with its share
    // The two machines reach different branches: the flagged one has bad tracks, bad sectors and
    // an irregular order, the default one has an intermittent defect and no drive 1.
    for (const std::string& dir : {flagged, defaults.path()}) {
        const ProcessResult text = tool({"show", dir}, temporary.path());
        const ProcessResult json = tool({"show", dir, "--json"}, temporary.path());
        ASSERT_EQ(text.exitStatus, 0) << text.standardError;
        ASSERT_EQ(json.exitStatus, 0) << json.standardError;
        nlohmann::json doc;
        // The document is declared outside the macro because ASSERT_NO_THROW runs its statement in
        // a block of its own. Unparsable output ends the test here and is printed whole.
        ASSERT_NO_THROW(doc = nlohmann::json::parse(json.standardOutput)) << json.standardOutput;
        // A full comparison, unlike expectLines: a line that is extra, missing or moved in either
        // form fails. A new line in show's text therefore needs its fact in the JSON and its
        // wording in showTextFromJson.
        EXPECT_EQ(showTextFromJson(doc), text.standardOutput);
        // Show's text does not print this number, so the comparison above cannot cover it.
        EXPECT_EQ(doc.at("format"), 1);  // the layout's version
    }
}

TEST(KorvelMachine, InitOptionsShapeTheMachine) {
    struct Case {
        std::vector<std::string> options;
        std::vector<const char*> lines;
    };
    // The totals are again cylinders times heads: 1024 x 16 = 16384, 940 x 6 = 5640, 306 x 4 =
    // 1224. In the second case drive 0 is not mentioned and keeps its default geometry and 6
    // defects, and types 2 and 5 make register 12h 25h.
    const Case cases[] = {
        {{"--drive0", "1024x16"},
         {"drive 0 (80h): 1024 cylinders, 16 heads, 17 sectors per track; CMOS type 1\n",
          "  format state: 16384 of 16384 tracks formatted; interleave found: 3 (16384 tracks)\n", "  defects (drive0-defects.txt): none\n"}},
        {{"--drive1", "5", "--interleave", "2"},
         {"drive 0 (80h): 615 cylinders, 4 heads, 17 sectors per track; CMOS type 2\n", "  defects (drive0-defects.txt): 6\n",
          "drive 1 (81h): 940 cylinders, 6 heads, 17 sectors per track; CMOS type 5\n",
          "  format state: 5640 of 5640 tracks formatted; interleave found: 2 (5640 tracks)\n", "CMOS register 12h: 25h\n"}},
        {{"--drive0", "306x4x16:13"},
         {"drive 0 (80h): 306 cylinders, 4 heads, 16 sectors per track; CMOS type 13\n",
          "  format state: 1224 of 1224 tracks formatted; interleave found: 3 (1224 tracks)\n"}},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case lets all of them use the name m, which init would refuse
        // if it existed already.
        TemporaryDirectory temporary;
        std::vector<std::string> arguments{"init", "m"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProcessResult init = tool(arguments, temporary.path());
        ASSERT_EQ(init.exitStatus, 0) << init.standardError;
        const ProcessResult show = tool({"show", "m"}, temporary.path());
        ASSERT_EQ(show.exitStatus, 0) << show.standardError;
        // Reads the first two options, so every case in the table must have at least two.
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        expectLines(show.standardOutput, c.lines);
    }
}

TEST(KorvelMachine, InitSaysWhatItMadeAndWarnsOfAGeometryItsCmosTypeDoesNotGive) {
    // A CMOS type whose table entry is not the drive's geometry makes the program start the drive
    // as that type (306 x 4 for type 1) until its parameters are changed.
    const std::string kept = "; F4 then F2 on the main menu saves them as TST.DPR, which korvel -- lp tst loads at the next start\n";
    // Shared by the three warnings; each adds the keys for just the values that differ from the
    // CMOS type's entry. 615 x 4 x 17 against 306 x 4 x 17 needs only the cylinders, 1024 x 16 x
    // 17 cylinders and heads, and 306 x 4 x 8 only the sectors.
    const std::string screen = "on the parameter screen (F1 on the main menu) press ";
    const struct {
        std::vector<std::string> options;
        // The made text is what follows "made m: " on standard output. An empty warning is a check
        // too: standard error must then be empty.
        std::string made, warning;
    } cases[] = {
        {{}, "colour display; drive 0: 615 x 4 x 17, CMOS type 2, formatted at interleave 3, 6 defects; no drive 1", ""},
        {{"--mono", "--drive0", "3", "--drive1", "615x4:2", "--unformatted"},
         "monochrome display; drive 0: 615 x 6 x 17, CMOS type 3, unformatted, 0 defects; drive 1: 615 x 4 x 17, CMOS "
         "type 2, unformatted, 0 defects",
         ""},
        {{"--drive0", "615x4"}, "colour display; drive 0: 615 x 4 x 17, CMOS type 1, formatted at interleave 3, 0 defects; no drive 1",
         "korvel-machine: warning: drive 0 is 615 x 4 x 17 but the program starts it as its CMOS type 1, 306 x 4 x 17; "
         "give it AT type 2 with :2 (615x4:2), or " + screen + "F10, type 615 and Enter" + kept},
        {{"--drive1", "1024x16", "--interleave", "2"},
         "colour display; drive 0: 615 x 4 x 17, CMOS type 2, formatted at interleave 2, 6 defects; drive 1: 1024 x 16 x "
         "17, CMOS type 1, formatted at interleave 2, 0 defects",
         "korvel-machine: warning: drive 1 is 1024 x 16 x 17 but the program starts it as its CMOS type 1, 306 x 4 x 17; "
         "no AT type has its geometry, so :T cannot give it: " + screen +
             "Enter on DRIVE NO. for drive 1, then F10, type 1024 and Enter, then Shift-F1 (F11), type 16 and Enter" + kept},
        {{"--drive0", "306x4x8:1"}, "colour display; drive 0: 306 x 4 x 8, CMOS type 1, formatted at interleave 3, 0 defects; no drive 1",
         "korvel-machine: warning: drive 0 is 306 x 4 x 8 but the program starts it as its CMOS type 1, 306 x 4 x 17; "
         "no AT type has its geometry, so :T cannot give it: " + screen + "F4, type 8 and Enter" + kept},
    };
    for (const auto& c : cases) {
        TemporaryDirectory temporary;
        std::vector<std::string> arguments{"init", "m"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProcessResult init = tool(arguments, temporary.path());
        SCOPED_TRACE(c.made);
        // A geometry that does not match its CMOS type is a warning, not a mistake: the machine is
        // still made and the status stays 0.
        EXPECT_EQ(init.exitStatus, 0);
        EXPECT_EQ(init.standardOutput, "made m: " + c.made + "\n");
        EXPECT_EQ(init.standardError, c.warning);
    }
}

TEST(KorvelMachine, MistakesEndWithStatusTwoAndTheProblem) {
    TemporaryDirectory temporary;
    temporary.write("bad-defects.txt", "# drive 0\n100 9 1 ecc\n");
    // Serves two cases: taken is a directory that exists already, and taken/file is a plain file,
    // so no directory can be created beneath it.
    temporary.write("taken/file", "x");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Some limits depend on each other. Type 16 is refused after a colon, where 15 is the highest,
    // while a type given alone stops at 14. Interleave 8 lies within 1 to 16 but is refused on a
    // track of 8 sectors, where it must be lower.
    const Case cases[] = {
        {{}, "nothing to do"},
        {{"make", "m"}, "unknown command \"make\""},
        {{"init"}, "init needs the machine directory"},
        {{"init", "m", "--colour"}, "unknown option \"--colour\""},
        {{"init", "m", "--drive0", "15"}, "neither an AT drive type (1 to 14)"},
        {{"init", "m", "--drive0", "2000x4"}, "beyond the AT's 1024 cylinders"},
        {{"init", "m", "--drive0", "615x4:16"}, "\"615x4:16\": CMOS type 16 is out of range (1 to 15 after the colon)"},
        {{"init", "m", "--drive0", "615x4:x"}, "malformed CMOS type \"x\""},
        {{"init", "m", "--drive0"}, "--drive0 needs a value"},
        {{"init", "m", "--interleave", "0"}, "interleave 0 is out of range (1 to 16)"},
        {{"init", "m", "--interleave", "99999999999999999999999"}, "interleave 99999999999999999999... is out of range"},
        {{"init", "m", "--drive0", "615x4x8", "--interleave", "8"}, "interleave 8 is not below the 8 sectors per track"},
        {{"init", "m", "--unformatted", "--interleave", "2"}, "give one of --unformatted and --interleave N"},
        {{"init", "m", "--seed", "x"}, "malformed seed"},
        {{"init", "taken/file/m"}, "taken/file/m: cannot create: Not a directory"},
        {{"init", "m", "--defects0", "bad-defects.txt"}, "bad-defects.txt:2: head 9 is beyond the drive's 4 heads"},
        {{"init", "m", "--defects1", "bad-defects.txt"}, "--defects1 is given for a drive that is not there"},
        {{"init", "m", "--defects0", "/dev/zero"}, "/dev/zero: is a character device"},
        {{"init", "m", "--drive0", "none", "--drive1", "2"}, "a second drive needs a first one"},
        {{"init", "taken"}, "taken: exists already"},
        {{"show", "nowhere"}, "nowhere: is not a machine directory"},
    };
    // All cases share one directory, so an init that left m behind would make the later ones fail
    // with the wrong message.
    for (const Case& c : cases) expectRefused(c.arguments, c.message, temporary.path());
    // A refused init must leave nothing behind, not even a partly made directory, and must not
    // touch what was there before.
    EXPECT_FALSE(fs::exists(temporary.path() + "/m"));
    EXPECT_EQ(temporary.read("taken/file"), "x");
}

TEST(KorvelMachine, HelpListsTheCommands) {
    TemporaryDirectory temporary;
    const ProcessResult help = tool({"--help"}, temporary.path());
    EXPECT_EQ(help.exitStatus, 0);
    // Fragments without a newline at the end, such as "--seed N", leave the rest of their help
    // line free to change.
    expectLines(help.standardOutput, {"korvel-machine init DIR", "korvel-machine show DIR [--json]",
                                      "korvel-machine import DIR IMAGE [--drive N] [--geometry CxH[:T]]\n",
                                      "[--interleave N]\n",
                                      "korvel-machine export DIR FILE [--drive N] [--as raw|vhd|vhd-dynamic|hdi]\n",
                                      "korvel-machine info FILE\n", "korvel-machine check DIR [--drive N]\n",
                                      "korvel-machine map DIR FILE.svg [--drive N] [--list FILE]\n", "--defectsN FILE",
                                      "--seed N", "--list FILE"});
    // Within an 80-column terminal.
    std::istringstream lines(help.standardOutput);
    // The size is counted in bytes, which equals columns only while the help text is plain ASCII.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace korvel
