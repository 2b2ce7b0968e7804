/*
 * Makes an image file a drive of a machine, and holds the steps that change a drive of an existing
 * one. readImageDrive settles words, geometry and size before anything is written. importDrive
 * then either has a whole new machine directory made, with copyData filling its image, or loads
 * the machine and calls replaceMachineDrive. There the replacement of machine.txt is the turning
 * point: the new files stand synced under names of their own before it, and the old drive's files
 * go only after it. The loaded machine is handed over by ownership, so its lock lasts through the
 * whole change.
 */
#include "drive_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "command_words.h"
#include "image_copy.h"
#include "init_report.h"
#include "platform/host/host_file.h"
#include "platform/host/image_drivers.h"
#include "platform/host/raw_image_driver.h"
#include "platform/host/machine_directory.h"

namespace korvel::tools {

namespace fs = std::filesystem;

namespace {

// Only the text of the errno value: copyData puts the image's path and "cannot write" before it.
std::string hostReason(const Diagnostic& problem) { return std::strerror(problem.error); }

std::string statedText(const host::StatedGeometry& stated) {
    return std::to_string(stated.cylinders) + " x " + std::to_string(stated.heads) + " x " +
           std::to_string(stated.sectorsPerTrack);
}

// The drive's geometry: --geometry's, else the container's, which must be an AT drive's.
Outcome<pc::DiskGeometry> driveGeometry(const std::string& path, const host::ContainerLayout& layout,
                                        const std::optional<GeometryWord>& given) {
    // The option wins over what the container states, which lets a file with an unusable header
    // geometry be taken. Its sector count is checked by readImageDrive.
    if (given) return given->geometry;
    if (!layout.geometry) return Diagnostic{"", 0, path + ": a raw image needs its geometry given (--geometry CxH)"};
    const host::StatedGeometry& stated = *layout.geometry;
    const std::string from = path + ": its " + (layout.kind == host::ContainerKind::HDI ? "HDI header" : "VHD footer") +
                             " gives the geometry " + statedText(stated);
    // Too large is told apart from merely unfit: 400 x 8 x 26 ends here, 400 x 8 x 9 at the next
    // test, and 410 x 6 x 17 passes both.
    if (stated.cylinders > pc::MAX_CYLINDERS || stated.heads > pc::MAX_HEADS || stated.sectorsPerTrack > pc::IMAGE_SECTOR_SLOTS) {
        return Diagnostic{"", 0, from + ", beyond the AT's 1024 cylinders, 16 heads, 17 sectors per track (--geometry CxH gives another)"};
    }
    if (stated.cylinders == 0 || stated.heads == 0 || stated.sectorsPerTrack != pc::IMAGE_SECTOR_SLOTS) {
        return Diagnostic{"", 0, from + ", not a drive of 17 sectors per track (--geometry CxH gives another)"};
    }
    // The casts lose nothing: the cylinders are 1 to 1024 and the heads 1 to 16 by now.
    return pc::DiskGeometry{static_cast<std::uint16_t>(stated.cylinders), static_cast<std::uint8_t>(stated.heads),
                            pc::IMAGE_SECTOR_SLOTS};
}

// The CMOS type: the one given, else the AT type of exactly this geometry, else 1.
std::uint8_t cmosTypeFor(const pc::DiskGeometry& geometry, const std::optional<GeometryWord>& given) {
    // A type given after the colon of CxH:T is taken as it is, even if its table entry has another
    // geometry; geometryWarnings is what speaks of that.
    if (given && given->cmosType) return *given->cmosType;
    return static_cast<std::uint8_t>(atTypeOf(geometry).value_or(1));
}

// Copies the drive's data into the new image and syncs it: nothing names the image before its
// data is on the disk.
Outcome<Done> copyData(host::OpenImage& source, const std::string& imagePath) {
    const auto failed = [&](const std::string& reason) { return Diagnostic{imagePath, 0, "cannot write: " + reason}; };
    // Opened without O_CREAT: the image is expected to stand in the staging directory already, and
    // this fills it.
    auto image = host::openRegularFile(imagePath, O_RDWR);
    if (!image) return failed(hostReason(image.problem()));
    // Offset 0 and the size of the source's drive data: the new image is raw whatever container
    // the data comes from.
    host::RawImageDriver target(host::DriverFile(image->file.fd(), imagePath), 0, source.driver().size());
    KORVEL_TRY(copyImage(source.driver(), target));  // its problem names the file
    if (auto synced = host::syncFile(image->file.fd(), imagePath); !synced) return failed(hostReason(synced.problem()));
    // A write error can show up as late as close, so its result counts as well.
    if (auto closed = image->file.close(imagePath); !closed) return failed(hostReason(closed.problem()));
    return Done{};
}

// The default machine without defects, drive `index` the new drive (`setup`): made whole under a name of its own and renamed to DIR (see createMachineDirectory).
Outcome<Done> importIntoNewMachine(const std::string& directory, unsigned index, const host::MachineSetup& setup,
                                   host::OpenImage& source) {
    // The copy runs on the staged directory, and its problem becomes the result of the whole
    // creation. The image goes by the drive's real index here, unlike the staging in
    // replaceMachineDrive, which uses slot 0.
    return host::createMachineDirectory(directory, setup, [&](const std::string& staged) {
        return copyData(source, host::machineFilePath(staged, host::imageFileName(index)));
    });
}

// The name a new drive's file takes: never the old drive's, so that machine.txt, replaced whole
// and last, names either all of the old drive's files or all of the new one's.
std::string freshName(const std::string& usual, const std::string& otherwise, const std::string& old) {
    // Repeated imports swap between the two names: usual, otherwise, usual again. An old name that
    // is neither of them leaves the usual one free.
    return old == usual ? otherwise : usual;
}

}  // namespace

// `source` may be null only when drive.image already names the file to attach. `drive` is a copy,
// so the names chosen here do not reach the caller.
Outcome<Done> replaceMachineDrive(const std::string& directory, std::unique_ptr<host::MachineDirectory> machine,
                                  unsigned index, pc::DriveDescription drive, host::OpenImage* source) {
    pc::MachineDescription description = machine->description();
    // Copied because its slot is overwritten below, while the old names are still needed to remove
    // the old files after the change.
    const std::optional<pc::DriveDescription> old = description.drives[index];
    const std::string prefix = "drive" + std::to_string(index);
    const bool attached = source == nullptr;
    if (attached) {
        // The file attached keeps its own name, so the format state needs one that changes:
        // attaching to drive 0 again goes from drive0-attached to drive0-attached-new, and back
        // the next time.
        drive.formatState = freshName(prefix + "-attached", prefix + "-attached-new", old ? old->formatState : "");
    } else {
        drive.image = freshName(host::imageFileName(index), prefix + "-imported.img", old ? old->image : "");
    }
    drive.defects = freshName(host::defectFileName(index), prefix + "-imported-defects.txt", old ? old->defects : "");

    // Under the machine's lock, in a directory of its own, locked while it lives.
    const auto staged = KORVEL_TRY(host::makeStagingDirectory(directory, host::IMPORT_STAGING_PREFIX));
    const std::string staging = staged.path;
    std::error_code code;
    host::MachineSetup setup;
    // The staged machine has its single drive in slot 0 whatever `index` is. That is why the
    // staged names below are made with 0 and take the names for `index` only as they are moved.
    setup.description.drives[0] = drive;
    if (const auto made = host::writeMachineFiles(staging, setup); !made) {
        fs::remove_all(staging, code);
        return made;
    }
    const std::string stagedImage = staging + "/" + host::imageFileName(0);
    const host::DriveFiles files = host::driveFiles(directory, drive);
    // The snapshot is staged under the format state's name for an attached drive, and under the
    // image's for a copied one.
    const std::string stagedState = attached ? host::machineFilePath(staging, drive.formatState) : stagedImage;
    Diagnostic problem;  // the first step that fails
    // Staging lies inside the machine directory, so a rename is enough and no data is copied. It
    // also replaces a file an interrupted import left under the new name. errno is read at once,
    // before another call can change it.
    const auto move = [&](const std::string& from, const std::string& to) {
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
        problem = Diagnostic{"", 0, to + ": cannot write: " + std::error_code(errno, std::generic_category()).message(), errno};
        return false;
    };
    description.drives[index] = drive;
    const std::string text = pc::formatMachineDescription(description);
    // A log left by an earlier import stopped before its end is not this image's.
    ::unlink(host::ImageFile::logPath(files.stateBase).c_str());
    const auto copied = attached ? Outcome<Done>(Done{}) : copyData(*source, stagedImage);
    if (!copied) problem = copied.problem();
    // The moved names are on the disk before machine.txt names them.
    const auto namesKept = [&] {
        const auto synced = host::syncDirectory(directory);
        if (!synced) problem = synced.problem();
        return static_cast<bool>(synced);
    };
    // Stops at the first step that fails, so `problem` keeps that step's reason. An attached drive
    // skips the image's move, as its file stays where it is. The directory is synced last, when
    // all the names are in place.
    const bool made = copied && (attached || move(stagedImage, files.image)) &&
                      move(host::ImageFile::statePath(stagedState), host::ImageFile::statePath(files.stateBase)) &&
                      move(staging + "/" + host::defectFileName(0), host::machineFilePath(directory, drive.defects)) &&
                      namesKept();
    bool committed = made;
    if (made) {
        // From here on the machine has the new drive; until this succeeds, the old description and
        // all the files it names are untouched.
        const auto replaced = host::replaceFileWhole(host::machineFilePath(directory, host::DESCRIPTION_FILE),
                                                     {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
        if (!replaced) problem = replaced.problem();
        committed = static_cast<bool>(replaced);
    }
    if (committed) {
        // The label's name depends only on the index, so old and new drive share it. Moved any
        // earlier, it would leave the old drive with the new label if machine.txt could not be
        // replaced. A failure here does not undo the import.
        move(staging + "/" + host::labelFileName(0), host::machineFilePath(directory, host::labelFileName(index)));
        if (old) removeDriveFiles(directory, description, index, *old);
    } else {
        // An attached file is the user's own: only what was made for it goes.
        for (const std::string& file : {attached ? std::string() : files.image, host::ImageFile::statePath(files.stateBase),
                                        host::machineFilePath(directory, drive.defects)}) {
            // These names were chosen to differ from the old drive's, so undoing the work cannot
            // take its files. Some may not have been moved yet, and unlinking those does nothing.
            if (!file.empty()) ::unlink(file.c_str());
        }
    }
    // Runs whether the change was made or not; an error in clearing up does not alter the result.
    fs::remove_all(staging, code);
    machine.reset();  // the old drive's image is let go only now
    if (!committed) return problem;
    return Done{};
}

void removeDriveFiles(const std::string& directory, const pc::MachineDescription& description, unsigned index,
                      const pc::DriveDescription& old) {
    // Resolved from `old`, since `description` no longer names these files.
    const host::DriveFiles files = host::driveFiles(directory, old);
    // An attached file is the user's own and stays; its format state was the machine's.
    if (!files.attached) ::unlink(files.image.c_str());
    for (const std::string& file : {host::ImageFile::statePath(files.stateBase), host::ImageFile::logPath(files.stateBase)}) {
        ::unlink(file.c_str());
    }
    // A machine has drives 0 and 1, so 1 - index is the other one. If both name the same defect
    // list, it stays for the drive that is left.
    const auto& other = description.drives[1 - index];
    if (!old.defects.empty() && !(other && other->defects == old.defects)) {
        ::unlink(host::machineFilePath(directory, old.defects).c_str());
    }
}

// Shared by import and attach; `verb` and `fileRole` only shape the reading of the words and the
// messages. Nothing is written, so any problem leaves the machine as it was.
Outcome<ImageDrive> readImageDrive(const std::vector<std::string>& words, const char* verb, const char* fileRole) {
    const auto read =
        KORVEL_TRY(readCommandWords(words, {verb, {"the machine directory", fileRole}, {"--drive", "--geometry", "--interleave"}, {}}));
    const unsigned index = KORVEL_TRY(driveOption(read));
    std::uint8_t interleave = 1;
    if (const std::string* text = read.option("--interleave")) interleave = KORVEL_TRY(readInterleaveWord(*text));
    std::optional<GeometryWord> given;
    if (const std::string* text = read.option("--geometry")) {
        given = KORVEL_TRY(readGeometryWord(*text));
        // A geometry word can carry another sector count, but the images here are laid out with 17
        // per track.
        if (given->geometry.sectorsPerTrack != pc::IMAGE_SECTOR_SLOTS) {
            return Diagnostic{"", 0, "--geometry " + *text + ": an " + (std::string(verb) == "import" ? "imported" : "attached") +
                                         " drive has 17 sectors per track (CxH)"};
        }
    }
    const std::string& imagePath = read.positional[1];
    // The open file is handed on in the result, so the caller copies from the very file that was
    // checked.
    auto source = KORVEL_TRY(host::OpenImage::open(imagePath, host::ImageAccess::READ_ONLY));
    const pc::DiskGeometry geometry = KORVEL_TRY(driveGeometry(imagePath, source.layout(), given));
    // The match must be exact: 615 x 4 needs 615 x 4 x 17 x 512 = 21411840 bytes, and one more or
    // less is refused.
    if (geometry.imageBytes() != source.layout().dataBytes) {
        return Diagnostic{"", 0, imagePath + ": holds " + std::to_string(source.layout().dataBytes) +
                                     " bytes of drive data, not the " + std::to_string(geometry.cylinders) + " x " +
                                     std::to_string(geometry.heads) + " x 17 x 512 = " +
                                     std::to_string(geometry.imageBytes()) + " of its geometry"};
    }
    const pc::DriveDescription drive{geometry, cmosTypeFor(geometry, given), interleave, true, "", "", {}};
    // A setup with nothing but this drive, so that the warnings are about it alone.
    host::MachineSetup alone;
    alone.description.drives[index] = drive;
    return ImageDrive{read.positional[0], imagePath, index, std::move(source), drive, geometryWarnings(alone)};
}

std::optional<std::string> hdiGeometryDisagreement(const host::ContainerLayout& layout, const pc::DiskGeometry& geometry) {
    if (layout.kind != host::ContainerKind::HDI || !layout.geometry) return std::nullopt;
    const host::StatedGeometry& stated = *layout.geometry;
    // All three numbers have to match, as the size cannot tell them apart: 410 x 6 and 615 x 4
    // both make 2460 tracks, and so images of the same length.
    if (stated.cylinders == geometry.cylinders && stated.heads == geometry.heads && stated.sectorsPerTrack == geometry.sectorsPerTrack) {
        return std::nullopt;
    }
    return "its HDI header gives the geometry " + statedText(stated) + ", not the drive's " +
           statedText({geometry.cylinders, geometry.heads, geometry.sectorsPerTrack});
}

bool isNewMachine(const std::string& directory) {
    std::error_code code;
    // is_directory goes before is_empty because is_empty is also true of a regular file of no
    // bytes, which must not pass for an empty directory.
    return !fs::exists(directory, code) || (fs::is_directory(directory, code) && fs::is_empty(directory, code));
}

Outcome<std::unique_ptr<host::MachineDirectory>> loadMachineToChange(const std::string& directory, unsigned index) {
    auto machine = KORVEL_TRY(host::MachineDirectory::load(directory));
    // Only drive 1 depends on the other: drive 0 can be added or replaced at any time. On this
    // return the loaded machine is destroyed, and its hold on the directory goes with it.
    if (index == 1 && !machine->description().drives[0]) {
        return Diagnostic{"", 0, directory + ": has no drive 0; a second drive needs a first one"};
    }
    return machine;
}

Outcome<ImportedDrive> importDrive(const std::vector<std::string>& words) {
    auto found = KORVEL_TRY(readImageDrive(words, "import", "the image to import"));
    ImportedDrive imported{"", found.warnings};
    const std::string& directory = found.directory;
    if (isNewMachine(directory)) {
        // The default setup with one slot overwritten: with --drive 1, its entry for drive 0 stays
        // as the defaults have it.
        host::MachineSetup setup = host::defaultMachineSetup();
        setup.defects = {};
        setup.description.drives[found.index] = found.drive;
        imported.made = initSummary(directory, setup);
        KORVEL_TRY(importIntoNewMachine(directory, found.index, setup, *found.source));
        return imported;
    }
    auto machine = KORVEL_TRY(loadMachineToChange(directory, found.index));
    // Written before the change but returned only if it succeeds; a failure returns its problem
    // instead.
    imported.made = directory + ": drive " + std::to_string(found.index) + " imported from " + found.imagePath + ": " +
                    driveSummary(found.drive, 0);
    // The pointer leads into `found`, which outlives the call, and is never null, so this always
    // takes the copying way and not the attaching one.
    KORVEL_TRY(replaceMachineDrive(directory, std::move(machine), found.index, found.drive, &*found.source));
    return imported;
}

}  // namespace korvel::tools
