/*
 * Copies a drive's data out of its machine into a new container file. The words, the target and
 * the size of the source are all checked before an output file is begun. Source and target are
 * both a pc::ImageDriver, so one copy loop serves every pair of containers. The output is a
 * ReplacementFile that takes its name at commit(), the last step, so a return before that leaves
 * the target as it was.
 */
#include "drive_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <filesystem>
#include <random>

#include "command_words.h"
#include "image_copy.h"
#include "machine_drive.h"
#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/fixed_vhd_driver.h"
#include "platform/host/hdi_image_driver.h"
#include "platform/host/host_file.h"
#include "platform/host/raw_image_driver.h"
#include "platform/pc/disk_image.h"
#include "platform/pc/machine_text.h"

namespace korvel::tools {

namespace {

using host::ContainerKind;

// Raw is the default. The words are matched exactly, so "VHD" is refused as unknown.
Outcome<ContainerKind> containerOption(const CommandWords& words) {
    const std::string* text = words.option("--as");
    if (text == nullptr || *text == "raw") return ContainerKind::RAW;
    if (*text == "vhd") return ContainerKind::FIXED_VHD;
    if (*text == "vhd-dynamic") return ContainerKind::DYNAMIC_VHD;
    if (*text == "hdi") return ContainerKind::HDI;
    return Diagnostic{"", 0, "unknown container " + pc::quoted(*text) + " (raw, vhd, vhd-dynamic or hdi)"};
}

// Sixteen bytes, each the low 8 bits of its own draw, made anew for each VHD so that two exports
// do not share an id.
std::array<std::uint8_t, 16> uniqueId() {
    std::random_device random;
    std::array<std::uint8_t, 16> id{};
    for (std::uint8_t& byte : id) byte = static_cast<std::uint8_t>(random());
    return id;
}

// A new container of `kind` for a drive of `geometry` in the empty file `file`.
std::unique_ptr<pc::ImageDriver> createContainer(host::DriverFile file, const pc::DiskGeometry& geometry, ContainerKind kind) {
    switch (kind) {
        case ContainerKind::RAW: return std::make_unique<host::RawImageDriver>(host::RawImageDriver::create(file, geometry.imageBytes()));
        case ContainerKind::FIXED_VHD:
            return std::make_unique<host::FixedVhdDriver>(host::FixedVhdDriver::create(file, geometry, std::time(nullptr), uniqueId()));
        case ContainerKind::DYNAMIC_VHD: return host::DynamicVhdDriver::create(file, geometry, std::time(nullptr), uniqueId());
        case ContainerKind::HDI: return std::make_unique<host::HdiImageDriver>(host::HdiImageDriver::create(file, geometry));
    }
    // Reached only by a kind without a case above. writeContainer uses the result without a null
    // test, so a new kind needs its case here as well as its word in containerOption.
    return nullptr;
}

// The drive's image copied into a new container in `out`; the problem names the file.
Outcome<Done> writeContainer(host::ReplacementFile& out, pc::ImageDriver& source, const pc::DiskGeometry& geometry,
                             ContainerKind kind) {
    std::unique_ptr<pc::ImageDriver> target;
    try {
        // The drivers report a failed creation by throwing; it is turned into a Diagnostic here,
        // as the callers expect an Outcome.
        target = createContainer(host::DriverFile(out.fd(), out.path()), geometry, kind);
    } catch (const pc::DiskImageError& error) {
        return Diagnostic{"", 0, error.what()};
    }
    return copyImage(source, *target);
}

// Why `file` may not be written, if it may not: export writes a regular file or a new name, and
// never a file of a machine directory (this machine's above all, whose image it reads).
std::optional<std::string> refusedTarget(const std::string& file, const std::string& directory,
                                         const pc::DriveDescription& drive) {
    const std::string rule = "; export writes a regular file or a new name";
    struct stat target {};
    // lstat does not follow a symbolic link, so a link is refused as not regular even when it
    // leads to a regular file.
    const bool exists = ::lstat(file.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) return file + ": is " + std::string(host::fileKindName(target.st_mode)) + rule;
    // A bare name such as disk.img has an empty parent, which stands for the current directory.
    const std::string parent = std::filesystem::path(file).parent_path().string();
    struct stat description {};
    // The description file is what marks a directory as a machine's; only the directory that
    // directly holds the target is looked at.
    if (::stat(host::machineFilePath(parent.empty() ? "." : parent, host::DESCRIPTION_FILE).c_str(), &description) == 0) {
        return file + ": is in a machine directory; export writes outside machine directories";
    }
    const host::DriveFiles files = host::driveFiles(directory, drive);
    for (const std::string& own : {files.image, host::ImageFile::statePath(files.stateBase), host::ImageFile::logPath(files.stateBase),
                                   host::machineFilePath(directory, drive.defects),
                                   host::machineFilePath(directory, host::DESCRIPTION_FILE)}) {
        struct stat status {};
        // Compared by device and inode, not by name, so a hard link to the image is caught, and so
        // is an attached image that stands outside the machine. A target that does not exist has
        // no inode to compare, hence the test of `exists` first.
        if (exists && ::stat(own.c_str(), &status) == 0 && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
            return file + ": is " + own + ", a file of the machine it exports";
        }
    }
    return std::nullopt;
}

}  // namespace

Outcome<Done> exportDrive(const std::vector<std::string>& words) {
    const auto read =
        KORVEL_TRY(readCommandWords(words, {"export", {"the machine directory", "the file to write"}, {"--drive", "--as"}, {}}));
    const unsigned drive = KORVEL_TRY(driveOption(read));
    // The words are read in full before the machine is loaded, so a mistyped one costs no lock.
    const ContainerKind kind = KORVEL_TRY(containerOption(read));
    const std::string& directory = read.positional[0];
    const std::string& file = read.positional[1];

    const auto loaded = KORVEL_TRY(loadMachineDrive(directory, drive));
    // This and `source` below refer into `loaded`, which has to live until the copy is done.
    const pc::DriveDescription& described = *loaded.drive;
    if (const auto refused = refusedTarget(file, directory, described)) return Diagnostic{"", 0, *refused};
    // Read as its container holds it, under the shared lock the machine's loading took.
    pc::ImageDriver& source = loaded.machine->image(drive).data();
    // The new container is sized by the geometry and not by the source, so the two have to be
    // equal before copying.
    if (source.size() != described.geometry.imageBytes()) {
        return Diagnostic{"", 0, host::driveFiles(directory, described).image + ": holds " + std::to_string(source.size()) +
                                     " bytes of drive data, not the " + std::to_string(described.geometry.imageBytes()) +
                                     " of its geometry"};
    }
    auto out = KORVEL_TRY(host::ReplacementFile::create(file));
    KORVEL_TRY(writeContainer(out, source, described.geometry, kind));
    // The file gets its name here; a failed copy has returned above and never comes this far.
    return out.commit();
}

}  // namespace korvel::tools
