// korvel-machine: creates and inspects machine directories and their drive images.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "command_words.h"
#include "drive_attach.h"
#include "drive_export.h"
#include "drive_import.h"
#include "drive_check.h"
#include "drive_map.h"
#include "image_info.h"
#include "init_report.h"
#include "machine_init_options.h"
#include "machine_report.h"
#include "platform/host/command_line.h"
#include "platform/host/machine_directory.h"

namespace {

// Printed by --help and after the message for an empty command line. The literals join into one
// text, so each line carries its own line feed. Nothing derives this text from the option parsers
// or from main's branches: a new command or option has to be added here by hand as well.
constexpr std::string_view USAGE =
    "usage: korvel-machine init DIR [--mono] [--drive0 DRIVE] [--drive1 DRIVE]\n"
    "           [--unformatted | --interleave N] [--defects0 FILE] [--defects1 FILE]\n"
    "           [--seed N]\n"
    "       korvel-machine show DIR [--json]\n"
    "       korvel-machine import DIR IMAGE [--drive N] [--geometry CxH[:T]]\n"
    "           [--interleave N]\n"
    "       korvel-machine attach DIR FILE [--drive N] [--geometry CxH[:T]]\n"
    "           [--interleave N]\n"
    "       korvel-machine detach DIR [--drive N]\n"
    "       korvel-machine export DIR FILE [--drive N] [--as raw|vhd|vhd-dynamic|hdi]\n"
    "       korvel-machine info FILE\n"
    "       korvel-machine check DIR [--drive N]\n"
    "       korvel-machine map DIR FILE.svg [--drive N] [--list FILE]\n"
    "       korvel-machine --help | --version\n"
    "\n"
    "init creates a machine directory: machine.txt (the description), each drive's\n"
    "image (raw, CHS order) with its low-level format state, its defect list and its\n"
    "maker's label, and the drive directories. Without options it is the default\n"
    "machine: colour display, drive 0 of AT type 2 (615 cylinders, 4 heads)\n"
    "formatted at interleave 3 with a few defects, no drive 1, A: and B:.\n"
    "  --mono             a monochrome display instead of colour\n"
    "  --drive0 DRIVE     drive 0: an AT drive type (2), a geometry (1024x16, CMOS\n"
    "  --drive1 DRIVE     type 1 unless :T follows, as in 1024x16:5), or none\n"
    "                     (drive 1 is none unless given)\n"
    "  --unformatted      drives as they come without a low-level format\n"
    "  --interleave N     drives formatted by their maker at interleave N (3 unless\n"
    "                     given)\n"
    "  --defectsN FILE    drive N's defect list: CYLINDER HEAD SECTOR KIND [SHARE] a\n"
    "                     line, SECTOR a number or * (whole track); KIND ecc,\n"
    "                     corrected, idnf, amnf, seek (HEAD and SECTOR *), noformat,\n"
    "                     timeout, status (SHARE the status in hex), intermittent\n"
    "                     (SHARE 0 to 1); # starts a comment. A drive given by\n"
    "                     --driveN has no defects unless this gives them\n"
    "  --seed N           the seed of the intermittent faults\n"
    "show prints the drives, their geometry and CMOS types, their format state and\n"
    "their defects.\n"
    "  --json             the same facts as one JSON document (keys in the README)\n"
    "import makes IMAGE drive N (0 unless --drive 1) of machine DIR, which is made\n"
    "as the default machine without defects when it does not exist; an existing\n"
    "drive N is replaced only once everything is checked. IMAGE is a raw CHS image,\n"
    "a fixed or dynamic VHD or an HDI image, told apart by its bytes. The drive's\n"
    "format state is that of a format at the interleave, with no bad flags and no\n"
    "defects.\n"
    "  --geometry CxH[:T] cylinders and heads (17 sectors a track): needed for a raw\n"
    "                     image, else instead of the container's own; CMOS type T,\n"
    "                     else the AT type of that geometry, else 1. The image holds\n"
    "                     exactly C x H x 17 x 512 bytes of data\n"
    "  --interleave N     the interleave of the format state (1 unless given)\n"
    "attach makes the image file FILE drive N where it stands, with no copy: korvel\n"
    "then reads and writes FILE itself, in its own container, so an emulator can\n"
    "boot it afterwards. machine.txt names FILE by its absolute path; the drive's\n"
    "format state, defect list and label stay in DIR. DIR, the options and the\n"
    "geometry are as for import. FILE must not be in use by another program.\n"
    "detach takes attached drive N out of machine DIR and leaves FILE as it is.\n"
    "export writes drive N's data to FILE as a raw image (the default), a fixed VHD,\n"
    "a dynamic VHD or an HDI image (--as); FILE appears only once it is whole and on\n"
    "the disk. FILE is a regular file or a new name, outside any machine directory.\n"
    "show, export and map only read the machine: they work on a read-only one.\n"
    "info prints FILE's container (raw, fixed or dynamic VHD, HDI, or the known\n"
    "container it is that korvel does not read), the geometry it states, the drive\n"
    "data it holds and, for a dynamic VHD, the blocks allocated. It only reads.\n"
    "check says whether each drive's image (or drive N's), its container and its\n"
    "format state agree: exit status 0 when they do, 1 with a line per problem, 2\n"
    "when it cannot look. It only reads.\n"
    "map draws drive N's surface as SVG: a cell per track, cylinders along and heads\n"
    "across, coloured by its format state (not formatted, formatted, some sectors or\n"
    "the whole track flagged bad), its lower half by a physical defect's kind.\n"
    "  --list FILE        outlines the tracks of a bad-track file (.BTK) or an\n"
    "                     error-track list (.ELG)\n";

// Warnings go to stderr, so stdout keeps only the result, and they leave the exit status alone. An
// empty list prints nothing.
void warn(const std::vector<std::string>& warnings) {
    for (const auto& warning : warnings) std::fprintf(stderr, "korvel-machine: warning: %s\n", warning.c_str());
}

// Returns the status so that a caller can write `return fail(...)`. It is 2 because `check` uses 1
// for a machine it could examine and found problems in; a script can then tell the two apart.
int fail(const std::string& message) {
    std::fprintf(stderr, "korvel-machine: %s\n", message.c_str());
    return 2;
}

}  // namespace

// Picks a command by the first word and turns its outcome into an exit status. Results go to
// stdout, problems through fail to stderr.
int main(int argc, char** argv) {
    using namespace korvel;
    // Skips the program's name: `korvel-machine info disk.img` has argc 3 and gives two words.
    // With argc 0 there is no name to skip, and adding 1 would start the range behind its end.
    const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    // From here on words[0] exists, which the comparisons and the `begin() + 1` below rely on.
    if (words.empty()) return fail("nothing to do\n" + std::string(USAGE));
    // Only the first word is tested, so in `show DIR --help` the option goes to that command's own
    // parser.
    if (words[0] == "--help" || words[0] == "-h") {
        std::fwrite(USAGE.data(), 1, USAGE.size(), stdout);
        return 0;
    }
    if (words[0] == "--version" || words[0] == "-V") {
        std::printf("korvel-machine %s\n", host::releaseName());
        return 0;
    }
    // The commands expect the words after their name; the list is empty when nothing follows it.
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Commands report expected problems as outcomes. What is thrown instead, such as a failed
    // allocation, is caught below and ends as a message with status 2 too.
    try {
        if (words[0] == "init") {
            // All options are read before createMachineDirectory runs, so a mistake in them makes
            // no directory. The same request then feeds the summary and the warnings.
            const auto request = tools::readInitOptions(rest);
            if (!request) return fail(request.problem().text());
            if (const auto made = host::createMachineDirectory(request->directory, request->setup); !made) {
                return fail(made.problem().text());
            }
            std::printf("%s\n", tools::initSummary(request->directory, request->setup).c_str());
            // A geometry mismatch is no failure: the machine exists by now, and the status stays
            // 0.
            warn(tools::geometryWarnings(request->setup));
            return 0;
        }
        if (words[0] == "import") {
            // The result holds the line for stdout in `made` and the warnings apart from it, as it
            // does for `attach` below.
            const auto imported = tools::importDrive(rest);
            if (!imported) return fail(imported.problem().text());
            std::printf("%s\n", imported->made.c_str());
            warn(imported->warnings);
            return 0;
        }
        if (words[0] == "attach") {
            const auto attached = tools::attachDrive(rest);
            if (!attached) return fail(attached.problem().text());
            std::printf("%s\n", attached->made.c_str());
            warn(attached->warnings);
            return 0;
        }
        if (words[0] == "detach") {
            // The value is the line to print; unlike attach, detach has no warnings to pass on.
            const auto detached = tools::detachDrive(rest);
            if (!detached) return fail(detached.problem().text());
            std::printf("%s\n", detached->c_str());
            return 0;
        }
        if (words[0] == "info") {
            const auto report = tools::describeImage(rest);
            if (!report) return fail(report.problem().text());
            // Written by length and with nothing added, since the report already ends in a line
            // feed.
            std::fwrite(report->data(), 1, report->size(), stdout);
            return 0;
        }
        if (words[0] == "check") {
            const auto checked = tools::checkMachine(rest);
            if (!checked) return fail(checked.problem().text());
            std::fwrite(checked->lines.data(), 1, checked->lines.size(), stdout);
            // The result's numeric value becomes the exit status, so its values must keep to what
            // USAGE promises: 0 for agreement, 1 for problems. The lines are printed in either
            // case.
            return static_cast<int>(checked->result);
        }
        if (words[0] == "show") {
            // The braces hold the command's name, its positional words, the options that take a
            // value and the plain flags; --json belongs in the last, because no word follows it.
            const auto read = tools::readCommandWords(rest, {"show", {"the machine directory"}, {}, {"--json"}});
            if (!read) return fail(read.problem().text());
            // Read-only access lets `show` work on a machine directory that cannot be written.
            auto loaded = host::MachineDirectory::load(read->positional[0], host::ImageAccess::READ_ONLY);
            if (!loaded) return fail(loaded.problem().text());
            const auto machine = std::move(*loaded);
            const std::string report = read->has("--json") ? tools::machineReportJson(*machine) : tools::machineReport(*machine);
            std::fwrite(report.data(), 1, report.size(), stdout);
            return 0;
        }
        using Command = Outcome<Done> (*)(const std::vector<std::string>&);
        // Commands that yield nothing to print share this table and one way of ending. Another one
        // with the same signature needs only an entry here and its lines in USAGE.
        for (const auto& [name, command] :
             {std::pair<const char*, Command>{"export", tools::exportDrive}, {"map", tools::mapDrive}}) {
            // words[0] is a std::string, so this compares the text and not the pointers.
            if (words[0] != name) continue;
            const auto done = command(rest);
            return done ? 0 : fail(done.problem().text());
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Each branch above returns, so this is reached only when no name matched.
    return fail("unknown command \"" + words[0] + "\" (korvel-machine --help lists them)");
}
