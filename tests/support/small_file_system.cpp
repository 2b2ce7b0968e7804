/*
 * Mounts a small file system and brings it into states that are hard to reach by chance: full,
 * read-only, or cut off by a power failure. The constructor either mounts it or records a skip
 * reason and leaves `mounted_` false, and the destructor unmounts only what was mounted. For ext4
 * the image file plays the disk. writeBackSome pushes part of the cached data towards it, and
 * filesAtPowerCut then reads a copy of it, so the two are called in that order.
 */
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
        // mkfs is given no size, so it takes the length of this file.
        std::filesystem::resize_file(directory_.write("ext4.img", ""), bytes);
        const ProcessResult made = runProcess({mkfs, "-q", "-F", image}, directory_.path());
        // When mkfs fails, its result stands in for the mount's, and one check covers both steps.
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
    // Runs before `directory_` is destroyed, so its removal meets a bare mount point. MNT_DETACH
    // works even while a file inside is still open, where a plain unmount would be refused as
    // busy.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() const {
    const int fd = ::open(fillerPath(path_).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Ever smaller pieces, down to one byte, until none fits.
    std::vector<char> piece(1 << 16, 'f');
    // Goes from 65536 bytes down by halves to 1. A short or failed write moves on to the next
    // smaller size, and O_APPEND puts each piece behind the last.
    for (std::size_t size = piece.size(); size > 0; size /= 2) {
        while (::write(fd, piece.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

void SmallFileSystem::release() const { ::unlink(fillerPath(path_).c_str()); }

bool SmallFileSystem::makeReadOnly() const {
    // A remount changes the flags of the existing mount, so no source or type is needed. The
    // kernel can refuse, for example while a file is open for writing, and the result is then
    // false.
    return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallFileSystem::writeBackSome(const std::string& directory, std::mt19937& random) const {
    constexpr off_t PIECE = 64 << 10;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored)) {
        if (!entry.is_regular_file(ignored)) continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        for (off_t at = 0; at < size; at += PIECE) {
            // Each piece goes with a chance of one half: a file of 150000 bytes has pieces at 0,
            // 65536 and 131072. The three flags together make the call wait until the pages are
            // written. It sends data pages only, not the file's metadata.
            if (random() % 2 == 0) {
                ::sync_file_range(fd, at, PIECE, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            }
        }
        ::close(fd);
    }
}

std::optional<FileTree> SmallFileSystem::filesAtPowerCut(const std::string& directory, const std::string& scratch,
                                                         std::string& problem) const {
    std::string checker;
    for (const char* candidate : {"/usr/sbin/e2fsck", "/sbin/e2fsck"}) {
        if (::access(candidate, X_OK) == 0) checker = candidate;
    }
    if (checker.empty()) {
        problem = "no e2fsck to check a cut disk (e2fsprogs)";
        return std::nullopt;
    }
    const std::string copy = scratch + "/cut.img";
    const std::string mountPoint = scratch + "/cut";
    std::filesystem::create_directories(mountPoint);
    // Check and mount work on the copy, so the live file system is untouched and can be cut again
    // later. This needs an ext4, as `backingFile_` is empty for a tmpfs.
    std::filesystem::copy_file(backingFile_, copy, std::filesystem::copy_options::overwrite_existing);
    const ProcessResult checked = runProcess({checker, "-f", "-y", copy}, scratch);
    // e2fsck's status is a sum of bits: 1 and 2 mean errors were corrected, 4 and above that some
    // remain or the check failed. So 0 to 3 pass, and -1 is a checker that did not exit by itself.
    if (checked.exitStatus < 0 || checked.exitStatus >= 4) {
        problem = "e2fsck: " + checked.standardOutput + checked.standardError;
        return std::nullopt;
    }
    const ProcessResult mount = runProcess({"/bin/mount", "-o", "loop", copy, mountPoint}, scratch);
    if (mount.exitStatus != 0) {
        problem = "mount: " + mount.standardError;
        return std::nullopt;
    }
    // With the mount at /tmp/t/small, /tmp/t/small/work becomes `work` and is looked up under the
    // mounted copy.
    const std::string inside = std::filesystem::relative(directory, path_).string();
    // Read into memory before the unmount. A directory the cut lost gives an empty tree.
    FileTree files = readTree(mountPoint + "/" + inside);
    ::umount2(mountPoint.c_str(), 0);
    return files;
}

}  // namespace korvel
