// A small file system mounted for one test, so that a full file system can be made on purpose: a
// tmpfs, or ext4 on a loop device (an image file made with mkfs.ext4). It needs root; without it
// (or where mounting is not allowed, or mkfs.ext4 is missing) there is none, and `skipReason()`
// says why.
//
//   SmallFileSystem small(1 << 20);
//   if (!small.mounted()) GTEST_SKIP() << small.skipReason();
//   ... put files in small.path() ...
//   small.fill();  // not one more byte fits
#pragma once

#include <cstddef>
#include <optional>
#include <random>
#include <string>

#include "support/file_tree.h"
#include "support/korvel_process.h"

namespace korvel {

enum class FileSystemKind { TMPFS, EXT4 };

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes, FileSystemKind kind = FileSystemKind::TMPFS);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& path() const { return path_; }
    // The ext4 image the file system lives in: what it has sent to its disk (empty for a tmpfs).
    const std::string& backingFile() const { return backingFile_; }
    // Writes a filler file until the file system takes no further byte; release() deletes it.
    void fill() const;
    void release() const;
    // Mounts it again read-only: every write is refused, root's too.
    bool makeReadOnly() const;
    // Sends a random part of the pages of each file under `directory` to the disk, as the kernel's
    // writeback may at any moment before a power cut, in an order of its own.
    void writeBackSome(const std::string& directory, std::mt19937& random) const;
    // The files under `directory` of an ext4 as a power cut now would leave them: what it has sent
    // to its disk, copied into `scratch`, repaired by e2fsck and mounted there. Nothing, with the
    // reason in `problem`, where that cannot be done.
    std::optional<FileTree> filesAtPowerCut(const std::string& directory, const std::string& scratch, std::string& problem) const;

private:
    TemporaryDirectory directory_;
    std::string path_;
    std::string backingFile_;
    bool mounted_ = false;
    std::string skipReason_;
};

}  // namespace korvel
