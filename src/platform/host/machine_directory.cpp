/*
 * Makes, loads and tidies the directory that holds one machine. Creation fills a staging directory
 * beside the target with images, defect lists, labels and the description, then gives it the final
 * name in one rename. Loading goes the other way: it parses the description, then the defect lists
 * that it names, then opens the images, and backends() hands out pointers to what was opened.
 * Tidying inside a machine directory waits until loading holds the images, since that shows no
 * other run is at work there. Failures travel back as a Diagnostic, and the first one ends the
 * operation.
 */
#include "platform/host/machine_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/host/host_file.h"

namespace korvel::host {

namespace fs = std::filesystem;

namespace {


// Gives false and fills `problem` on failure, and leaves `problem` alone on success, so calls can
// be chained with || and the first failure is the one reported.
bool writeText(const fs::path& path, const std::string& text, Diagnostic& problem) {
    const auto written = replaceFileWhole(path.string(), {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
    if (!written) problem = written.problem();
    return static_cast<bool>(written);
}

fs::path within(const std::string& directory, const std::string& name) { return machineFilePath(directory, name); }

// The result always has a last component, which stagingPrefix and parent_path() need: "/srv/pc/"
// has an empty filename and becomes "/srv/pc", so its staging directory lands in /srv and not
// inside the machine directory.
fs::path absoluteDirectory(const std::string& directory) {
    std::error_code code;
    fs::path path = fs::absolute(directory, code).lexically_normal();
    return path.filename().empty() ? path.parent_path() : path;  // "DIR/"
}

// A new machine directory is staged beside it, under a name of its own.
std::string stagingPrefix(const fs::path& target) { return "." + target.filename().string() + ".korvel-new-"; }

// What killed inits and imports of `target` left beside it, in this version and the one staging
// name of earlier ones.
void removeStagingLeftovers(const fs::path& target) {
    const std::string parent = target.parent_path().string();
    // For /srv/pc the prefix is ".pc.korvel-new-" and the old name ".pc.korvel-import". Both carry
    // the target's own name, so staging directories of other machines in the same parent are not
    // matched.
    removeStaleDirectories(parent, [staged = namedLike(stagingPrefix(target)),
                                    old = "." + target.filename().string() + ".korvel-import"](std::string_view name) {
        return staged(name) || name == old;
    });
}

}  // namespace

std::string machineFilePath(const std::string& directory, const std::string& name) {
    const fs::path path(name);
    return (path.is_absolute() ? path : fs::path(directory) / path).string();
}

std::string imageFileName(unsigned index) { return "drive" + std::to_string(index) + ".img"; }

// A format-state name is what marks a drive as attached. Without one the state's names are built
// on the image's own path; with one they are built on a path in the machine directory, so nothing
// is put beside the attached file.
DriveFiles driveFiles(const std::string& directory, const pc::DriveDescription& drive) {
    const std::string image = machineFilePath(directory, drive.image);
    if (drive.formatState.empty()) return {image, image, false};
    return {image, machineFilePath(directory, drive.formatState), true};
}
std::string defectFileName(unsigned index) { return "drive" + std::to_string(index) + "-defects.txt"; }
std::string labelFileName(unsigned index) { return "drive" + std::to_string(index) + "-label.txt"; }

Outcome<std::unique_ptr<MachineDirectory>> MachineDirectory::load(const std::string& directory, ImageAccess access) {
    std::error_code code;
    // The error_code overload does not throw, so a path that is missing or cannot be examined gets
    // the same answer as one that is a plain file.
    if (!fs::is_directory(directory, code)) {
        return Diagnostic{directory, 0, "is not a machine directory (korvel-machine init makes one)"};
    }
    auto machine = std::unique_ptr<MachineDirectory>(new MachineDirectory());
    machine->path_ = directory;
    const fs::path descriptionPath = fs::path(directory) / DESCRIPTION_FILE;
    const auto text = readRegularFile(descriptionPath.string(), DESCRIPTION_MAX_BYTES);
    if (!text) return text.problem();
    auto description = pc::parseMachineDescription(*text, descriptionPath.string());
    if (!description) return description.problem();
    // The program finds config.txt and its help text on drive C:; a description without it (an
    // empty machine.txt above all) is refused, saying what it lacks.
    if (description->dosDrives[MachineDirectory::DRIVE_C].empty()) {
        return Diagnostic{descriptionPath.string(), 0,
                          std::string("drive-c is missing (drive C:, where the program runs and finds config.txt "
                                      "and its help text; drive-c = current is the directory it is started in)") +
                              (description->installedDrives() == 0 ? ", and so is a fixed disk (drive0.geometry)" : "")};
    }
    machine->description_ = std::move(*description);

    // Everything is read and checked before any image is opened.
    for (unsigned index = 0; index < machine->description_.installedDrives(); ++index) {
        const pc::DriveDescription& drive = *machine->description_.drives[index];
        if (drive.defects.empty()) continue;
        const fs::path defectPath = within(directory, drive.defects);
        const auto defectText = readRegularFile(defectPath.string(), DEFECT_LIST_MAX_BYTES);
        if (!defectText) return defectText.problem();
        auto defects = pc::parseDefectList(*defectText, defectPath.string(), drive.geometry);
        if (!defects) return defects.problem();
        machine->defects_[index] = std::move(*defects);
    }
    // A second loop, so that a bad defect list of drive 1 is reported before the image of drive 0
    // is touched. If drive 1's image then fails to open, returning destroys `machine` and with it
    // the image already opened.
    for (unsigned index = 0; index < machine->description_.installedDrives(); ++index) {
        const pc::DriveDescription& drive = *machine->description_.drives[index];
        const DriveFiles files = driveFiles(directory, drive);
        auto image = files.attached ? ImageFile::openAttached(files.image, files.stateBase, drive.geometry, access)
                                    : ImageFile::open(files.image, drive.geometry, access);
        if (!image) return image.problem();
        machine->images_[index] = std::move(*image);
    }
    // Only with the images held: a run or an import still going holds them, and its files stay.
    if (access == ImageAccess::READ_WRITE) removeLeftovers(directory);
    // A drive whose directory is missing does not answer; that is no error.
    for (std::size_t letter = 0; letter < pc::DOS_DRIVES; ++letter) {
        const std::string& name = machine->description_.dosDrives[letter];
        if (name.empty()) continue;
        // The current directory is looked up once, here: a later change of directory does not move
        // the drive. If the lookup fails the path is empty and the next test skips the drive.
        const fs::path root = name == CURRENT_DIRECTORY ? fs::current_path(code) : within(directory, name);
        // A skipped drive keeps its null pointer, which dosDrive() and backends() pass on as "no
        // such drive".
        if (!fs::is_directory(root, code)) continue;
        machine->dosDrives_[letter] = std::make_unique<HostDirectory>(root.string());
    }
    return machine;
}

void MachineDirectory::syncImages() {
    for (const auto& image : images_) {
        if (image) image->sync();
    }
}

// The images and host directories are lent as raw pointers, null where there is none, and keys and
// clock by address. This object and both arguments must therefore outlive whatever uses the
// result.
pc::MachineBackends MachineDirectory::backends(pc::KeySource& keys, pc::Clock& clock, const CommandTailBytes& tail) {
    pc::MachineBackends backends;
    for (unsigned index = 0; index < images_.size(); ++index) {
        backends.images[index] = images_[index].get();
        backends.defects[index] = defects_[index];
    }
    for (std::size_t letter = 0; letter < pc::DOS_DRIVES; ++letter) backends.dosDrives[letter] = dosDrives_[letter].get();
    backends.keys = &keys;
    backends.clock = &clock;
    backends.commandTail = tail;
    return backends;
}

// File names stay empty here because writeMachineFiles fills them in. "a" and "b" are relative, so
// they become directories inside the new machine; the empty fourth name leaves D: without one.
MachineSetup defaultMachineSetup() {
    MachineSetup setup;
    setup.description.adapter = pc::AdapterKind::COLOUR;
    setup.description.seed = 1;
    setup.description.drives[0] = pc::DriveDescription{{615, 4, 17}, 2, FACTORY_INTERLEAVE, true, "", "", {}};
    setup.description.dosDrives = {"a", "b", CURRENT_DIRECTORY, ""};
    // A few defects of several kinds, as a drive of the time left its maker.
    setup.defects[0] = {
        {102, 1, 9, pc::DefectKind::ECC},
        {217, 0, pc::WHOLE_TRACK, pc::DefectKind::ECC},
        {347, 3, 4, pc::DefectKind::CORRECTED},
        {411, 2, 12, pc::DefectKind::IDNF},
        {488, 0, 6, pc::DefectKind::AMNF},
        {530, 1, pc::WHOLE_TRACK, pc::DefectKind::INTERMITTENT, 0, 0.25},
    };
    return setup;
}

std::string makerLabel(const pc::DriveDescription& drive, const pc::DefectList& defects) {
    // The label lists tracks, not sectors, so the set folds several defects on one track into a
    // single line and sorts by cylinder, then head.
    std::set<std::pair<unsigned, unsigned>> tracks;  // (cylinder, head)
    for (const pc::Defect& defect : defects) {
        if (defect.head == pc::ALL_HEADS) {
            // A defect on all heads becomes one line for each head: four on a drive with 4 heads.
            for (unsigned head = 0; head < drive.geometry.heads; ++head) tracks.emplace(defect.cylinder, head);
        } else {
            tracks.emplace(defect.cylinder, defect.head);
        }
    }
    std::ostringstream label;
    label << "FIXED DISK  " << drive.geometry.cylinders << " CYL  " << unsigned{drive.geometry.heads} << " HEADS  "
          << unsigned{drive.geometry.sectorsPerTrack} << " SECTORS  (AT TYPE " << unsigned{drive.cmosType} << ")\n"
          << "MEDIA DEFECT LIST\n"
          << "HEAD  CYL\n";
    // The padding right-aligns head to 4 columns and cylinder to 5, after a gap of two. Cylinder
    // 102, head 1 gives three spaces, "1", two spaces of gap, two of padding, "102".
    for (const auto& [cylinder, head] : tracks) {
        label << std::string(head < 10 ? 3 : 2, ' ') << head << "  " << std::string(cylinder < 10 ? 4 : cylinder < 100 ? 3 : cylinder < 1000 ? 2 : 1, ' ')
              << cylinder << "\n";
    }
    if (tracks.empty()) label << "NONE\n";
    return label.str();
}

Outcome<Done> writeMachineFiles(const std::string& directory, const MachineSetup& setup) {
    Diagnostic problem;
    // A copy, because the loop fills in the file names that the description must carry when it is
    // written at the end.
    pc::MachineDescription description = setup.description;
    for (unsigned index = 0; index < description.drives.size(); ++index) {
        auto& drive = description.drives[index];
        if (!drive) continue;
        drive->defects = defectFileName(index);
        // Stays empty for a drive without a factory interleave, and is passed on that way to
        // attach or create.
        std::optional<unsigned> interleave;
        if (drive->factoryInterleave) interleave = *drive->factoryInterleave;
        // A file attached where it stands keeps its data; only its format state is made here.
        if (!drive->formatState.empty()) {
            const std::string state = (fs::path(directory) / drive->formatState).string();
            if (auto image = ImageFile::attach(drive->image, state, drive->geometry, interleave); !image) return image.problem();
        } else {
            drive->image = imageFileName(index);
            const fs::path imagePath = fs::path(directory) / drive->image;
            if (auto image = ImageFile::create(imagePath.string(), drive->geometry, interleave); !image) return image.problem();
        }
        const std::string defects = "# Physical defects: CYLINDER HEAD SECTOR KIND [SHARE]\n" +
                                    pc::formatDefectList(setup.defects[index]);
        if (!writeText(fs::path(directory) / drive->defects, defects, problem) ||
            !writeText(fs::path(directory) / labelFileName(index), makerLabel(*drive, setup.defects[index]), problem)) {
            return problem;
        }
    }
    for (const std::string& name : description.dosDrives) {
        // "current" and absolute paths name directories outside the machine, which are not created
        // here.
        if (name.empty() || name == CURRENT_DIRECTORY || fs::path(name).is_absolute()) continue;
        std::error_code code;
        // create_directories also gives false when the directory is already there, so only false
        // together with an error code is a failure.
        if (!fs::create_directories(fs::path(directory) / name, code) && code) {
            return Diagnostic{(fs::path(directory) / name).string(), 0, "cannot create: " + code.message(), code.value()};
        }
    }
    // Written last because load() starts from this file: a directory whose filling stopped halfway
    // has no description and is refused.
    if (!writeText(fs::path(directory) / DESCRIPTION_FILE, pc::formatMachineDescription(description), problem)) return problem;
    return Done{};
}

Outcome<Done> createMachineDirectory(const std::string& directory, const MachineSetup& setup,
                                     const StagedStep& beforeNaming) {
    const auto taken = [&] { return Diagnostic{directory, 0, "exists already; a new machine needs a new or empty directory"}; };
    std::error_code code;
    const fs::path target = absoluteDirectory(directory);
    const std::string parent = target.parent_path().string();
    removeStagingLeftovers(target);
    // An early refusal that spares the work of building. It cannot settle a race, since another
    // command may fill the directory afterwards; the rename below does that.
    if (fs::exists(directory, code) && !(fs::is_directory(directory, code) && fs::is_empty(directory, code))) return taken();
    // The error is not looked at here: without a parent the staging directory cannot be made, and
    // that failure is reported.
    fs::create_directories(parent, code);
    auto staging = makeStagingDirectory(parent, stagingPrefix(target));
    if (!staging) return Diagnostic{directory, 0, "cannot create: " + std::string(std::strerror(staging.problem().error)), staging.problem().error};
    // Every failure before the rename must leave through this, or the staging directory stays
    // behind. `problem` is passed by value, so removing the files does not disturb it.
    const auto undo = [&](Diagnostic problem) {
        fs::remove_all(staging->path, code);
        return problem;
    };
    if (auto written = writeMachineFiles(staging->path, setup); !written) return undo(written.problem());
    if (beforeNaming) {
        if (auto done = beforeNaming(staging->path); !done) return undo(done.problem());
    }
    // A staging directory is made private; the machine directory gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(staging->lock.fd(), 0777 & ~mask) != 0 || !syncDirectory(staging->path)) {
        return undo(Diagnostic{directory, 0, "cannot create: " + std::string(std::strerror(errno)), errno});
    }
    // The rename replaces an empty directory, never a full one: of two commands at once, one wins.
    if (::rename(staging->path.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST) return undo(taken());
        return undo(Diagnostic{directory, 0, "cannot create: " + std::string(std::strerror(error)), error});
    }
    // The new name is an entry of the parent, so the parent needs its own sync. A failure here is
    // reported without undo, as the staging path no longer exists.
    if (auto synced = syncDirectory(parent); !synced) return synced.problem();
    return Done{};
}

void removeLeftovers(const std::string& directory) {
    removeStagingLeftovers(absoluteDirectory(directory));
    // This version's import staging, and the one staging name of earlier versions.
    removeStaleDirectories(directory, [staged = namedLike(IMPORT_STAGING_PREFIX)](std::string_view name) {
        return staged(name) || name == ".korvel-import";
    });
    // A replacement's temporary, and an export's temporary of earlier versions: ".NAME.NUMBER.part".
    removeStaleTemporaries(directory, [replacement = namedLike(TEMPORARY_PREFIX)](std::string_view name) {
        if (replacement(name)) return true;
        constexpr std::string_view PART = ".part";
        if (name.empty() || name[0] != '.') return false;
        if (name.size() <= PART.size() || name.substr(name.size() - PART.size()) != PART) return false;
        const std::string_view stem = name.substr(0, name.size() - PART.size());
        // In ".disk.img.4711.part" the stem is ".disk.img.4711" and its last dot stands before
        // 4711. `dot > 1` asks for at least one character of name after the leading dot, so
        // ".7.part" is kept, and the rest must be digits, so ".notes.old.part" is kept too.
        const std::size_t dot = stem.rfind('.');
        return dot != std::string_view::npos && dot > 1 && dot + 1 < stem.size() &&
               stem.find_first_not_of("0123456789", dot + 1) == std::string_view::npos;
    });
}

Outcome<Done> createDefaultMachine(const std::string& directory) {
    return createMachineDirectory(directory, defaultMachineSetup());
}

}  // namespace korvel::host
