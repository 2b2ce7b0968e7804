/*
 * Connects an image file to a machine as a drive while leaving it where it is, and undoes that
 * again. attachDrive does its own checks on the image first, then either creates a new machine
 * directory around the drive or replaces the drive in an existing machine. detachDrive takes the
 * drive out of the machine description and removes the files the machine kept for it, but not the
 * image. A drive's formatState tells the two kinds apart: it is empty for an image that belongs to
 * the machine itself.
 */
#include "drive_attach.h"

#include <unistd.h>

#include <filesystem>
#include <span>
#include <system_error>

#include "command_words.h"
#include "drive_import.h"
#include "init_report.h"
#include "platform/host/host_file.h"
#include "platform/host/machine_directory.h"

namespace korvel::tools {

namespace fs = std::filesystem;

namespace {

// Why the file may not be attached, if it may not: a file of a machine directory is that
// machine's to manage (this one's own drives above all).
std::optional<std::string> refusedFile(const std::string& file, const std::string& directory) {
    // Selects the filesystem overloads that report errors through a code instead of throwing; a
    // failed exists or equivalent then counts as false.
    std::error_code code;
    // Made absolute so that a bare name has a parent to look in: "disk.img" given in /work is
    // checked against /work.
    const fs::path absolute = fs::absolute(file, code).lexically_normal();
    if (fs::exists(absolute.parent_path() / host::DESCRIPTION_FILE, code)) {
        return file + ": is in a machine directory; attach takes a file outside machine directories";
    }
    // A directory without a description has no drives yet that the file could be compared with.
    if (!fs::exists(fs::path(directory) / host::DESCRIPTION_FILE, code)) return std::nullopt;
    const auto text = host::readRegularFile(host::machineFilePath(directory, host::DESCRIPTION_FILE), 1 << 20);
    if (!text) return std::nullopt;  // loading the machine reports it
    const auto description = pc::parseMachineDescription(*text, directory);
    if (!description) return std::nullopt;
    for (unsigned index = 0; index < description->drives.size(); ++index) {
        const auto& drive = description->drives[index];
        // Compares the files themselves, not their paths, so a drive's image is also recognised
        // through a link or another spelling.
        if (drive && fs::equivalent(host::driveFiles(directory, *drive).image, absolute, code)) {
            return file + ": is drive " + std::to_string(index) + " of " + directory + " already";
        }
    }
    return std::nullopt;
}

// Replaces the whole description file. The span only points into text, which therefore has to live
// until the call returns.
Outcome<Done> writeDescription(const std::string& directory, const pc::MachineDescription& description) {
    const std::string text = pc::formatMachineDescription(description);
    return host::replaceFileWhole(host::machineFilePath(directory, host::DESCRIPTION_FILE),
                                  {std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())});
}

}  // namespace

// The image is read first, and the checks on use, geometry and location come before the machine
// directory is created or changed.
Outcome<ImportedDrive> attachDrive(const std::vector<std::string>& words) {
    auto found = KORVEL_TRY(readImageDrive(words, "attach", "the image file to attach"));
    if (found.source->inUse()) return Diagnostic{"", 0, found.imagePath + ": is in use by another program"};
    // Other programs take an HDI's geometry from its header: in place, the drive keeps it.
    if (const auto disagreement = hdiGeometryDisagreement(found.source->layout(), found.drive.geometry)) {
        return Diagnostic{"", 0, found.imagePath + ": " + *disagreement + " (attach it without --geometry)"};
    }
    // Let go: the format state is made under the file's own lock, for writing.
    found.source.reset();
    const std::string& directory = found.directory;
    if (const auto refused = refusedFile(found.imagePath, directory)) return Diagnostic{"", 0, *refused};
    std::error_code code;
    pc::DriveDescription drive = found.drive;
    // Stored as an absolute path because later commands may run from another working directory.
    drive.image = fs::absolute(found.imagePath, code).lexically_normal().string();
    ImportedDrive attached{"", found.warnings};
    // For a new machine only slot found.index of the default setup is replaced; the other slot
    // stays as the default has it.
    if (isNewMachine(directory)) {
        host::MachineSetup setup = host::defaultMachineSetup();
        setup.defects = {};
        // The name must not be empty, since detachDrive refuses a drive without one. Drive 0 gets
        // "drive0-attached".
        drive.formatState = "drive" + std::to_string(found.index) + "-attached";
        setup.description.drives[found.index] = drive;
        KORVEL_TRY(host::createMachineDirectory(directory, setup));
        attached.made = initSummary(directory, setup) + "\n" + directory + ": drive " + std::to_string(found.index) + " is " +
                        drive.image + " in place";
        return attached;
    }
    auto machine = KORVEL_TRY(loadMachineToChange(directory, found.index));
    // Put together before the machine is moved away, but returned only if the replacement
    // succeeds.
    attached.made = directory + ": drive " + std::to_string(found.index) + " is " + drive.image + " in place: " +
                    driveSummary(drive, 0);
    KORVEL_TRY(replaceMachineDrive(directory, std::move(machine), found.index, drive, nullptr));
    return attached;
}

Outcome<std::string> detachDrive(const std::vector<std::string>& words) {
    const auto read = KORVEL_TRY(readCommandWords(words, {"detach", {"the machine directory"}, {"--drive"}, {}}));
    const unsigned index = KORVEL_TRY(driveOption(read));
    const std::string& directory = read.positional[0];
    const auto machine = KORVEL_TRY(host::MachineDirectory::load(directory));
    pc::MachineDescription description = machine->description();
    // A copy, because the slot is reset below while the old entry is still needed for removing
    // files and for the message.
    const std::optional<pc::DriveDescription> old = description.drives[index];
    if (!old) return Diagnostic{"", 0, directory + ": has no drive " + std::to_string(index)};
    if (old->formatState.empty()) {
        return Diagnostic{"", 0, directory + ": drive " + std::to_string(index) +
                                     " is the machine's own image, not a file attached in place (export copies it out)"};
    }
    // Drive 0 can go only when there is no drive 1, so no machine is left with drive 1 alone.
    if (index == 0 && description.drives[1]) {
        return Diagnostic{"", 0, directory + ": drive 1 needs a drive 0; detach drive 1 first"};
    }
    description.drives[index].reset();
    // Written before any file is removed: if this fails, the function returns and the old
    // description still finds its files.
    KORVEL_TRY(writeDescription(directory, description));
    // Gets the description without the drive, plus the old entry that says which files were its
    // own. The result of the unlink after it is not checked, so a missing label file does not make
    // the detach fail.
    removeDriveFiles(directory, description, index, *old);
    ::unlink(host::machineFilePath(directory, host::labelFileName(index)).c_str());
    return directory + ": drive " + std::to_string(index) + " detached; " + old->image + " left as it is";
}

}  // namespace korvel::tools
