#include "drive_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>

#include "command_words.h"
#include "file_copy.h"
#include "image_containers.h"
#include "machine_drive.h"
#include "platform/host/host_file.h"
#include "platform/pc/machine_text.h"

namespace korvel::tools {

namespace {

std::optional<ContainerKind> containerOption(const CommandWords& words, std::string& problem) {
    const std::string* text = words.option("--as");
    if (text == nullptr || *text == "raw") return ContainerKind::RAW;
    if (*text == "vhd") return ContainerKind::VHD;
    if (*text == "hdi") return ContainerKind::HDI;
    problem = "unknown container " + pc::quoted(*text) + " (raw, vhd or hdi)";
    return std::nullopt;
}

std::array<std::uint8_t, 16> uniqueId() {
    std::random_device random;
    std::array<std::uint8_t, 16> id{};
    for (std::uint8_t& byte : id) byte = static_cast<std::uint8_t>(random());
    return id;
}

// The host's reason of a failed step, for the message that names the file.
bool succeeded(const pc::Outcome<pc::Done>& step, std::string& problem) {
    if (!step) problem = std::strerror(step.problem().error);
    return static_cast<bool>(step);
}

bool writeContainer(host::ReplacementFile& out, int image, const pc::DiskGeometry& geometry, ContainerKind kind,
                    std::string& problem) {
    const std::uint64_t dataBytes = geometry.imageBytes();
    switch (kind) {
        case ContainerKind::RAW:
            return succeeded(out.resize(dataBytes), problem) && copyFileRange(image, 0, out.fd(), 0, dataBytes, problem);
        case ContainerKind::VHD: {
            const auto footer = VhdFooter::fixedDisk(geometry, std::time(nullptr), uniqueId());
            return succeeded(out.resize(dataBytes + VhdFooter::SIZE), problem) &&
                   copyFileRange(image, 0, out.fd(), 0, dataBytes, problem) &&
                   succeeded(out.write(dataBytes, footer.bytes()), problem);
        }
        case ContainerKind::HDI:
            return succeeded(out.resize(HdiHeader::SIZE + dataBytes), problem) &&
                   succeeded(out.write(0, HdiHeader::of(geometry).bytes()), problem) &&
                   copyFileRange(image, 0, out.fd(), HdiHeader::SIZE, dataBytes, problem);
    }
    return false;
}

// Why `file` may not be written, if it may not: export writes a regular file or a new name, and
// never a file of a machine directory (this machine's above all, whose image it reads).
std::optional<std::string> refusedTarget(const std::string& file, const std::string& directory,
                                         const pc::DriveDescription& drive) {
    const std::string rule = "; export writes a regular file or a new name";
    struct stat target {};
    const bool exists = ::lstat(file.c_str(), &target) == 0;
    if (exists && !S_ISREG(target.st_mode)) return file + ": is " + std::string(host::fileKindName(target.st_mode)) + rule;
    const std::string parent = std::filesystem::path(file).parent_path().string();
    struct stat description {};
    if (::stat(host::machineFilePath(parent.empty() ? "." : parent, host::DESCRIPTION_FILE).c_str(), &description) == 0) {
        return file + ": is in a machine directory; export writes outside machine directories";
    }
    const std::string image = host::machineFilePath(directory, drive.image);
    for (const std::string& own : {image, host::ImageFile::statePath(image), host::ImageFile::logPath(image),
                                   host::machineFilePath(directory, drive.defects),
                                   host::machineFilePath(directory, host::DESCRIPTION_FILE)}) {
        struct stat status {};
        if (exists && ::stat(own.c_str(), &status) == 0 && status.st_dev == target.st_dev && status.st_ino == target.st_ino) {
            return file + ": is " + own + ", a file of the machine it exports";
        }
    }
    return std::nullopt;
}

}  // namespace

bool exportDrive(const std::vector<std::string>& words, std::string& problem) {
    const auto read = readCommandWords(words, {"export", {"the machine directory", "the file to write"}, {"--drive", "--as"}, {}},
                                       problem);
    if (!read) return false;
    const auto drive = driveOption(*read, problem);
    const auto kind = drive ? containerOption(*read, problem) : std::nullopt;
    if (!kind) return false;
    const std::string& directory = read->positional[0];
    const std::string& file = read->positional[1];

    const auto loaded = loadMachineDrive(directory, *drive, problem);
    if (!loaded) return false;
    const pc::DriveDescription& described = *loaded->drive;
    if (const auto refused = refusedTarget(file, directory, described)) {
        problem = *refused;
        return false;
    }
    const std::string imagePath = host::machineFilePath(directory, described.image);
    const int image = ::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (image < 0) {
        problem = imagePath + ": cannot read the drive image";
        return false;
    }
    auto out = host::ReplacementFile::create(file);
    if (!out) {
        ::close(image);
        problem = out.problem().text();
        return false;
    }
    const bool written = writeContainer(*out, image, described.geometry, *kind, problem);
    ::close(image);
    if (!written) {
        problem = file + ": cannot write: " + problem;
        return false;
    }
    const auto committed = out->commit();
    if (!committed) problem = committed.problem().text();
    return static_cast<bool>(committed);
}

}  // namespace korvel::tools
