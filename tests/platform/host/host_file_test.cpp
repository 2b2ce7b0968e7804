/*
 * Runs the host file functions against a real file system: opening with a check of kind and size,
 * reading and writing at an offset, replacing a file under its name, and clearing leftover
 * temporaries. The tests work in a fresh TemporaryDirectory and judge by what the directory holds
 * afterwards and by the text or errno of the problem returned. In the clearing test, the locks
 * held on open descriptors decide what must survive, so the order of locking, removing and letting
 * go is the test itself.
 */
#include "platform/host/host_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <array>
#include <filesystem>
#include <set>
#include <string>

#include "support/korvel_process.h"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;

// The span points into the string and copies nothing, so the string must outlive it. The
// temporaries made from literals below live until the end of the full expression, which covers the
// call they are passed to.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every kind of name that is not a regular file is refused for what it is, before anything could
// block on it (a FIFO without a writer would hold an ordinary open forever).
TEST(HostFile, OpensOnlyARegularFileOfItsBound) {
    TemporaryDirectory directory;
    const std::string& at = directory.path();
    const std::string regular = directory.write("regular", "twelve bytes");
    ASSERT_EQ(::mkfifo((at + "/fifo").c_str(), 0644), 0);
    fs::create_directory(at + "/directory");
    fs::create_symlink(regular, at + "/link");
    // Binding is enough to create the name in the directory; nothing has to listen on the socket.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = at + "/socket";
    // The address starts zeroed, so copying at most one byte less than the field leaves a
    // terminating NUL.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    // The bound is inclusive: the 12-byte file opens with a bound of 12 and is refused with 11.
    // The expected text is searched for as a part of the problem, since the directory in front of
    // the name differs from run to run.
    const struct {
        std::string path;
        int flags;
        std::uint64_t bound;
        const char* expected;  // nullptr: opened
    } cases[] = {
        {regular, O_RDONLY, ANY_SIZE, nullptr},
        {regular, O_RDWR, 12, nullptr},
        {regular, O_RDONLY, 11, "regular: holds 12 bytes, more than the 11 such a file may"},
        {at + "/link", O_RDONLY, ANY_SIZE, nullptr},
        {at + "/link", O_RDONLY | O_NOFOLLOW, ANY_SIZE, "link: is a symbolic link"},
        {at + "/fifo", O_RDONLY, ANY_SIZE, "fifo: is a FIFO"},
        {at + "/fifo", O_RDWR, ANY_SIZE, "fifo: is a FIFO"},
        {at + "/directory", O_RDONLY, ANY_SIZE, "directory: is a directory"},
        {at + "/directory", O_RDWR, ANY_SIZE, "directory: is a directory"},
        {"/dev/zero", O_RDONLY, ANY_SIZE, "/dev/zero: is a character device"},
        {socketPath, O_RDONLY, ANY_SIZE, "socket: is a socket"},
        {at + "/missing", O_RDONLY, ANY_SIZE, "missing: cannot read: No such file or directory"},
    };
    for (const auto& c : cases) {
        const auto opened = openRegularFile(c.path, c.flags, c.bound);
        if (c.expected == nullptr) {
            ASSERT_TRUE(opened) << c.path << ": " << opened.problem().text();
            // Holds for the link too, since without O_NOFOLLOW it leads to the same 12-byte file.
            EXPECT_EQ(opened->size, 12u);
            // Left blocking, as the caller's reads expect.
            EXPECT_EQ(::fcntl(opened->file.fd(), F_GETFL) & O_NONBLOCK, 0);
        } else {
            ASSERT_FALSE(opened) << c.path;
            EXPECT_NE(opened.problem().text().find(c.expected), std::string::npos) << opened.problem().text();
        }
    }
    // The errno is kept as a number beside the text, so a caller can tell a missing file from
    // other failures.
    EXPECT_EQ(openRegularFile(at + "/missing", O_RDONLY).problem().error, ENOENT);
    ::close(listener);
}

TEST(HostFile, ReadsAndWritesWholeOrFails) {
    TemporaryDirectory directory;
    const std::string path = directory.write("file", "0123456789");
    const auto opened = openRegularFile(path, O_RDWR);
    ASSERT_TRUE(opened);
    const int fd = opened->file.fd();
    std::array<std::uint8_t, 4> four{};
    // The span's size says how much is wanted: bytes 6 to 9, which ends exactly at the end of the
    // file.
    ASSERT_TRUE(readWhole(fd, 6, four, path));
    EXPECT_EQ(std::string(four.begin(), four.end()), "6789");
    // Four bytes from 7 would end at 11, one past the 10 the file holds. A short read is a
    // failure, not a smaller result.
    const auto cut = readWhole(fd, 7, four, path);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.problem().text(), path + ": cannot read: it ends at byte 10 of 11");
    // Bytes 8 and 9 are overwritten and two more appended, so the file grows from 10 to 12 bytes.
    ASSERT_TRUE(writeWhole(fd, 8, bytesOf("ABCD"), path));
    EXPECT_EQ(directory.read("file"), "01234567ABCD");

    const std::string big = directory.write("big", std::string(100, 'x'));
    EXPECT_FALSE(readRegularFile(big, 99));
    EXPECT_EQ(*readRegularFile(big, 100), std::string(100, 'x'));
}

// A replacement appears whole under its name or not at all, and leaves no other name behind.
TEST(HostFile, ReplacesAFileWholeOrLeavesItAsItWas) {
    TemporaryDirectory directory;
    const std::string target = directory.write("target", "old contents");
    {
        // Goes out of scope written but without having been given its name, which must leave the
        // target alone.
        auto dropped = ReplacementFile::create(target);
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(dropped->write(0, bytesOf("never named")));
    }
    EXPECT_EQ(directory.read("target"), "old contents");
    // The pieces are written one after the other, without anything between them.
    ASSERT_TRUE(replaceFileWhole(target, {bytesOf("new "), bytesOf("contents")}, 0600));
    EXPECT_EQ(directory.read("target"), "new contents");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The requested mode is narrowed by the process's umask. The umask can be read only by setting
    // it, so the lambda sets 0 and puts the old value back at once.
    EXPECT_EQ(status.st_mode & 0777, 0600u & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    // One entry, the target: neither the dropped replacement nor the finished one left a
    // temporary.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);

    const auto nowhere = replaceFileWhole(directory.path() + "/none/target", {bytesOf("x")});
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.problem().error, ENOENT);
}

// What killed runs left is removed; what a living process still holds, and every name that is
// not a temporary of this kind (a user's names that only look alike above all), stays.
TEST(HostFile, RemovesOnlyTemporariesNoOneHolds) {
    TemporaryDirectory directory;
    const std::string& at = directory.path();
    directory.write(".korvel-dead01", "left by a kill");
    directory.write(".korvel-held01", "held by a living process");
    // A flock belongs to the open file description, not to the process, so this descriptor can
    // stand for another living process within the same test.
    const int held = ::open((at + "/.korvel-held01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    directory.write(".korvel-dead02/inside", "a directory of a temporary's name");
    directory.write(".korvel-stage-dead03/inside", "a staging directory left by a kill");
    directory.write(".korvel-stage-dead04", "a file of a staging directory's name");
    // The result carries the directory's path and its lock; while the lock is held, the directory
    // must survive the removal.
    auto staging = makeStagingDirectory(at, ".korvel-stage-");
    ASSERT_TRUE(staging) << staging.problem().text();
    directory.write(".korvel-notes/mine", "a user's directory");
    directory.write(".korvel-longername", "a user's file");
    directory.write(".korvel-dead0!", "not six letters or digits");
    directory.write("keep.korvel-dead01", "not a temporary");
    directory.write("target", "a user's file");
    fs::create_symlink(at + "/target", at + "/.korvel-link01");
    // Lists the top level only. A set makes the comparison independent of the order in which the
    // directory is read.
    const auto left = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(at)) names.insert(entry.path().filename().string());
        return names;
    };
    // Taken before the first removal and changed only by erasing, so a name that disappears or
    // turns up unexpectedly fails the comparison.
    std::set<std::string> expected = left();

    // Takes regular files only: the directory and the symbolic link whose names have the right
    // form stay.
    removeStaleTemporaries(at);
    expected.erase(".korvel-dead01");
    EXPECT_EQ(left(), expected);
    // The counterpart for directories: .korvel-stage-dead04 has a fitting name but is a file, so
    // it stays.
    removeStaleDirectories(at, namedLike(".korvel-stage-"));
    expected.erase(".korvel-stage-dead03");
    EXPECT_EQ(left(), expected);

    ::close(held);
    // Assigning an empty HostFile lets go of the staging directory's lock. With that and the
    // closed descriptor above, the second round may take what the first had to leave.
    staging->lock = HostFile();
    removeStaleTemporaries(at);
    removeStaleDirectories(at, namedLike(".korvel-stage-"));
    expected.erase(".korvel-held01");
    expected.erase(fs::path(staging->path).filename().string());
    EXPECT_EQ(left(), expected);
}

}  // namespace
}  // namespace korvel::host
