/*
 * Reads a machine's description, then looks at each drive asked for: its image container, its
 * snapshot of track formats and its format log. Every drive gets a DriveCheck of its own, whose
 * three steps add lines to one list rather than stopping at the first problem, so a single run
 * tells about all three. What keeps the check from starting (bad words, no directory, an
 * unreadable description) comes back as a Diagnostic, while what is wrong with a drive comes back
 * as lines of the report.
 */
#include "drive_check.h"

#include <fcntl.h>

#include <filesystem>
#include <optional>

#include "command_words.h"
#include "drive_import.h"
#include "platform/host/host_file.h"
#include "platform/host/image_drivers.h"
#include "platform/host/image_file.h"
#include "platform/host/machine_directory.h"
#include "platform/pc/disk_format_state.h"
#include "platform/pc/machine_description.h"

namespace korvel::tools {

namespace {

// 1 MiB, the bound given to the read of the description.
constexpr std::uint64_t DESCRIPTION_MOST_BYTES = std::uint64_t{1} << 20;
// A log longer than this is no log the program leaves (it folds a long log into the snapshot).
constexpr std::uint64_t LOG_MOST_BYTES = std::uint64_t{256} << 20;

// Tracks are numbered head by head within a cylinder: with 4 heads, track 10 is cylinder 10 / 4 =
// 2, head 10 % 4 = 2. The geometry must have at least one head, or this divides by zero.
std::string place(const pc::DiskGeometry& geometry, std::uint32_t track) {
    return "cylinder " + std::to_string(track / geometry.heads) + " head " + std::to_string(track % geometry.heads);
}

// What is wrong with a track's record, if anything: the bytes the program reads must mean a track.
std::optional<std::string> outOfRange(const pc::TrackFormat& format) {
    const auto& bytes = format.bytes();
    if (bytes[0] > 1) return "its formatted byte is " + std::to_string(bytes[0]) + ", not 0 or 1";
    if (bytes[1] > pc::IMAGE_SECTOR_SLOTS) return "it lays down " + std::to_string(bytes[1]) + " sectors, more than 17";
    // Byte 0 is 0 or 1 by now, so only the pair is left to judge: 0 with 5 sectors is reported, 0
    // with 0 passes.
    if (bytes[0] == 0 && bytes[1] != 0) return "it is not formatted but lays down " + std::to_string(bytes[1]) + " sectors";
    return std::nullopt;
}

class DriveCheck {
public:
    // Only works out paths and copies the geometry; no file is touched until a method runs, so a
    // missing one shows up as a problem line.
    DriveCheck(const std::string& directory, const pc::DriveDescription& drive)
        : image_(host::machineFilePath(directory, drive.image)),
          stateBase_(host::driveFiles(directory, drive).stateBase),
          geometry_(drive.geometry) {}

    // The three checks append here in the order they are called; still empty after all of them
    // means the drive agrees.
    std::vector<std::string> problems;

    // The container, and the drive's size in it; the name of the container when it is well formed.
    std::optional<std::string> container() {
        auto opened = host::OpenImage::open(image_, host::ImageAccess::READ_ONLY);
        if (!opened) {
            problems.push_back(opened.problem().text());
            return std::nullopt;
        }
        // The size of the drive data the driver presents, not the length of the file, so it
        // compares with the geometry in any container.
        const std::uint64_t bytes = opened->driver().size();
        if (bytes != geometry_.imageBytes()) {
            problems.push_back(image_ + ": holds " + std::to_string(bytes) + " bytes of drive data, not the " +
                               std::to_string(geometry_.imageBytes()) + " of its geometry " + geometryText());
        }
        // An HDI header's geometry is the drive's for every program that reads the file.
        const host::ContainerLayout& layout = opened->layout();
        if (const auto disagreement = hdiGeometryDisagreement(layout, geometry_)) problems.push_back(image_ + ": " + *disagreement);
        // Also reached when the size or the header disagreed; checkMachine uses the name only if
        // no problem was noted.
        return host::containerName(layout.kind);
    }

    void snapshot() {
        const std::string path = host::ImageFile::statePath(stateBase_);
        // A header and one record per track, 2460 of them for 615 x 4. The track count is widened
        // first, so the product is made in 64 bits.
        const std::uint64_t most = pc::FormatStateHeader::SIZE + std::uint64_t{geometry_.tracks()} * pc::TrackFormat::SIZE;
        const auto bytes = host::readRegularFile(path, most);
        if (!bytes) {
            problems.push_back(bytes.problem().text());
            return;
        }
        const auto decoded =
            pc::decodeFormatState(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), geometry_);
        if (!decoded) {
            problems.push_back(path + ": " + decoded.problem().text());
            return;
        }
        const std::vector<pc::TrackFormat>& tracks = *decoded;
        // The position in the snapshot is the track number. Each bad track gets its own line, and
        // the walk goes on to the end.
        for (std::uint32_t track = 0; track < tracks.size(); ++track) {
            if (const auto wrong = outOfRange(tracks[track])) {
                problems.push_back(path + ": the track at " + place(geometry_, track) + ": " + *wrong);
            }
        }
    }

    void log() {
        const std::string path = host::ImageFile::logPath(stateBase_);
        std::error_code code;
        // exists() gives false for a missing file and for a failed look alike. Only the first,
        // with no error set, means there is no log; after an error the read below is tried, and
        // its problem is reported.
        if (!std::filesystem::exists(path, code) && !code) return;  // no format since the snapshot
        const auto text = host::readRegularFile(path, LOG_MOST_BYTES);
        if (!text) {
            problems.push_back(text.problem().text());
            return;
        }
        const std::span bytes(reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
        // Rounded up so that a partial tail counts as a record: were SIZE 32, 70 bytes would make
        // (70 + 31) / 32 = 3 records, the last of 6 bytes. An empty log makes none, and the loop
        // does not run.
        const std::size_t records = (bytes.size() + pc::FormatLogRecord::SIZE - 1) / pc::FormatLogRecord::SIZE;
        for (std::size_t at = 0, number = 1; number <= records; at += pc::FormatLogRecord::SIZE, ++number) {
            // Never wraps: while number <= records, `at` is below the size.
            const bool whole = bytes.size() - at >= pc::FormatLogRecord::SIZE;
            const auto record = whole ? pc::FormatLogRecord::fromBytes(bytes.subspan(at).first<pc::FormatLogRecord::SIZE>())
                                      : pc::FormatLogRecord{};
            const std::string which = path + ": record " + std::to_string(number) + " of " + std::to_string(records);
            if (!whole || !record.intact()) {
                // The last record cut short is what a kill leaves; the program drops it.
                if (number < records) {
                    // With record 3 of 5 damaged, this says that the 2 after it are never applied.
                    problems.push_back(which + " is damaged: the " + std::to_string(records - number) +
                                       " after it are never applied");
                }
                return;
            }
            // Tracks run from 0 to tracks() - 1, so 2460 is the first refused on a 615 x 4 drive.
            if (record.track() >= geometry_.tracks()) {
                problems.push_back(which + " names track " + std::to_string(record.track()) + ", beyond the drive's " +
                                   std::to_string(geometry_.tracks()) + " (nothing from it on is applied)");
                return;
            }
            // Unlike the two cases above, this does not end the walk: the records after it are
            // still looked at.
            if (const auto wrong = outOfRange(record.format())) {
                problems.push_back(which + ", for the track at " + place(geometry_, record.track()) + ": " + *wrong);
            }
        }
    }

private:
    std::string geometryText() const {
        return std::to_string(geometry_.cylinders) + " x " + std::to_string(geometry_.heads) + " x 17";
    }

    std::string image_;
    std::string stateBase_;
    pc::DiskGeometry geometry_;
};

}  // namespace

Outcome<CheckReport> checkMachine(const std::vector<std::string>& words) {
    const auto read = KORVEL_TRY(readCommandWords(words, {"check", {"the machine directory"}, {"--drive"}, {}}));
    std::optional<unsigned> only;
    // Asked only when the option is there, so that leaving it out means every drive and not a
    // default one.
    if (read.has("--drive")) only = KORVEL_TRY(driveOption(read));
    const std::string& directory = read.positional[0];
    std::error_code code;
    if (!std::filesystem::is_directory(directory, code)) {
        return Diagnostic{"", 0, directory + ": is not a machine directory (korvel-machine init makes one)"};
    }
    const std::string descriptionPath = host::machineFilePath(directory, host::DESCRIPTION_FILE);
    const std::string text = KORVEL_TRY(host::readRegularFile(descriptionPath, DESCRIPTION_MOST_BYTES));
    const auto description = KORVEL_TRY(pc::parseMachineDescription(text, descriptionPath));
    // A drive asked for by number must exist; without --drive an empty slot is just passed over
    // below.
    if (only && !description.drives[*only]) return Diagnostic{"", 0, directory + ": has no drive " + std::to_string(*only)};
    std::string clean;
    std::vector<std::string> problems;
    for (unsigned index = 0; index < description.drives.size(); ++index) {
        const auto& drive = description.drives[index];
        if (!drive || (only && *only != index)) continue;
        DriveCheck check(directory, *drive);
        // The order here is the order of the problem lines. Each step runs whatever the one before
        // it found.
        const auto container = check.container();
        check.snapshot();
        check.log();
        problems.insert(problems.end(), check.problems.begin(), check.problems.end());
        if (container && check.problems.empty()) {
            clean += "drive " + std::to_string(index) + " (" + drive->image + ", " + *container +
                     "): image, container and format state agree\n";
        }
    }
    // The clean lines are given only if no drive had a problem: with drive 0 good and drive 1 bad,
    // the report holds drive 1's problems alone.
    if (problems.empty()) return CheckReport{CheckResult::CLEAN, clean};
    CheckReport report{CheckResult::PROBLEMS, {}};
    for (const std::string& line : problems) report.lines += line + "\n";
    return report;
}

}  // namespace korvel::tools
