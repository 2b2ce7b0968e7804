/*
 * Keeps a new file out of sight until it is complete. create() opens it, resize() and write() fill
 * it through the descriptor, commit() gives it its name, and the destructor closes it and clears
 * up if commit() did not succeed. `temporaryName_` and `committed_` carry the state between them:
 * they tell whether there is a name to rename from or to remove.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "file_copy.h"

namespace korvel::tools {

namespace {

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a directory.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Reads errno, so it has to be called before another system call can change it.
std::string hostError() { return std::strerror(errno); }

// A name beside `path` that nothing else uses, for the moment before the rename.
std::string temporaryNameFor(const std::string& path) {
    // One generator serves the whole process. The name stays in the target's directory because
    // rename cannot cross file systems: "out/disk.img" becomes something like
    // "out/.disk.img.123.part".
    static std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return directory + "." + name + "." + std::to_string(random() % 1000000000) + ".part";
}

}  // namespace

std::optional<OutputFile> OutputFile::create(const std::string& path, std::string& problem) {
    int fd = ::open(directoryOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0) return OutputFile(path, fd, "");
    // These errors can mean that the kernel or file system has no unnamed files, so the named way
    // is tried. Others, such as a refused permission, are reported at once.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        problem = "cannot write in " + directoryOf(path) + ": " + hostError();
        return std::nullopt;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryNameFor(path);
        // O_EXCL makes the open fail if the name is taken, so another file is never overwritten; a
        // clash leads to a new name, any other error ends the tries.
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return OutputFile(path, fd, std::move(temporary));
        if (errno != EEXIST) break;
    }
    problem = "cannot write in " + directoryOf(path) + ": " + hostError();
    return std::nullopt;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), temporaryName_(std::move(other.temporaryName_)),
      committed_(other.committed_) {
    // Marks the source as empty, so that its destructor neither closes the descriptor nor removes
    // the file now owned here.
    other.fd_ = -1;
}

OutputFile::~OutputFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    // An unnamed file vanishes when closed, so only one with a temporary name has to be removed.
    if (!committed_ && !temporaryName_.empty()) ::unlink(temporaryName_.c_str());
}

bool OutputFile::resize(std::uint64_t bytes, std::string& problem) {
    if (::ftruncate(fd_, static_cast<off_t>(bytes)) == 0) return true;
    problem = hostError();
    return false;
}

bool OutputFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::string& problem) {
    return writeAll(fd_, offset, bytes, problem);
}

bool OutputFile::commit(std::string& problem) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    // linkat does not replace an existing name, hence the longer way below. AT_SYMLINK_FOLLOW
    // makes it link the open file itself and not the /proc entry that leads to it.
    if (temporaryName_.empty() && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        committed_ = true;
    } else if (temporaryName_.empty()) {
        // A file of that name is there: the unnamed file gets a temporary name, then takes the target's.
        for (int attempt = 0; attempt < 100 && temporaryName_.empty(); ++attempt) {
            std::string temporary = temporaryNameFor(path_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                // From here on the destructor removes this name if the rename below fails.
                temporaryName_ = std::move(temporary);
            } else if (errno != EEXIST) {
                problem = "cannot name " + path_ + ": " + hostError();
                return false;
            }
        }
    }
    // rename swaps the file in at once, so a reader finds the old file or the new one. If the
    // tries above found no free name, the source is empty and the rename fails, which is reported.
    if (!committed_ && ::rename(temporaryName_.c_str(), path_.c_str()) != 0) {
        problem = "cannot name " + path_ + ": " + hostError();
        return false;
    }
    committed_ = true;
    const int directory = ::open(directoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

bool replaceFileWhole(const std::string& path, std::span<const std::uint8_t> bytes, std::string& problem) {
    auto file = OutputFile::create(path, problem);
    if (!file || !file->write(0, bytes, problem)) return false;
    // Without this sync before the naming, a crash could leave the name on a file whose data never
    // reached the disk.
    if (::fsync(file->descriptor()) != 0) {
        problem = hostError();
        return false;
    }
    return file->commit(problem);
}

}  // namespace korvel::tools
