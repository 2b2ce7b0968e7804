#include "support/small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace korvel {

namespace {
std::string fillerPath(const std::string& root) { return root + "/filler"; }
}  // namespace

SmallFileSystem::SmallFileSystem(std::size_t bytes, FileSystemKind kind) : path_(directory_.path() + "/small") {
    std::filesystem::create_directory(path_);
    if (::geteuid() != 0) {
        skipReason_ = "mounting a small file system to fill needs root";
        return;
    }
    if (kind == FileSystemKind::TMPFS) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            skipReason_ = std::string("cannot mount a tmpfs to fill: ") + std::strerror(errno);
            return;
        }
    } else {
        std::string mkfs;
        for (const char* candidate : {"/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
            if (::access(candidate, X_OK) == 0) mkfs = candidate;
        }
        if (mkfs.empty()) {
            skipReason_ = "no mkfs.ext4 to make an ext4 image to fill (e2fsprogs)";
            return;
        }
        const std::string image = directory_.path() + "/ext4.img";
        std::filesystem::resize_file(directory_.write("ext4.img", ""), bytes);
        const ProcessResult made = runProcess({mkfs, "-q", "-F", image}, directory_.path());
        const ProcessResult mounted =
            made.exitStatus == 0 ? runProcess({"/bin/mount", "-o", "loop", image, path_}, directory_.path()) : made;
        if (mounted.exitStatus != 0) {
            skipReason_ = "cannot make and loop-mount an ext4 image to fill: " + mounted.standardError;
            return;
        }
        backingFile_ = image;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() const {
    const int fd = ::open(fillerPath(path_).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Ever smaller pieces, down to one byte, until none fits.
    std::vector<char> piece(1 << 16, 'f');
    for (std::size_t size = piece.size(); size > 0; size /= 2) {
        while (::write(fd, piece.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

void SmallFileSystem::release() const { ::unlink(fillerPath(path_).c_str()); }

bool SmallFileSystem::makeReadOnly() const {
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace korvel
