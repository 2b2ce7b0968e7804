/*
 * Runs DOS file calls against a real host directory and compares their results with what the host
 * then holds. The fixture makes a temporary directory for each test, which fills it with files,
 * links and permissions and then builds an emulated machine over it. Calls go through the
 * machine's DOS layer to the drive, while the checks read the directory directly, past the drive.
 * Written data reaches the host file when its handle closes or the machine is destroyed, so the
 * order of closing and checking matters. The failures of a read-only or full volume need a small
 * file system of their own instead of the fixture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "platform/host/host_directory.h"
#include "platform/pc/dos_emulation.h"
#include "support/small_file_system.h"

namespace korvel::host {
namespace {

namespace fs = std::filesystem;

// A view of the text, not a copy: the text must outlive the call. A literal's closing zero is not
// counted, so "fm" gives two bytes.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct HostDirectoryTest : ::testing::Test {
    fs::path root;
    void SetUp() override {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the pattern
        // holds the real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "korvel-drive-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // A directory without its owner's write permission could not be emptied, so the
        // permissions come back first. Errors go to a variable that nobody reads, so that cleaning
        // up cannot throw.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    // Makes the parent directories as needed and replaces a file of the same name. The stream is a
    // temporary, closed at the end of its statement, so the bytes are in the file when put
    // returns.
    void put(const std::string& name, std::string_view bytes) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::optional<std::string> contents(const std::string& name) const {
        std::ifstream in(root / name, std::ios::binary);
        // No value means that the file is missing or cannot be opened, which keeps it apart from
        // an empty file.
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Only the top level, directories and dot names included, spelled as the host stores them. The
    // set makes the comparison independent of the order in which the host lists them, and a
    // forgotten temporary file shows up as an extra name.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(root)) found.insert(entry.path().filename().string());
        return found;
    }
};

// A machine whose only drive is the given directory. The order of the members matters: dos gets
// pointers to the others, so it is built after them and destroyed before them.
struct OnHost {
    pc::VideoAdapter video{pc::AdapterKind::COLOUR};
    pc::ManualClock clock;
    HostDirectory drive;
    pc::DosEmulation dos;
    // The list holds the drives from A: on, so the third place makes the directory drive C:.
    explicit OnHost(const fs::path& root) : drive(root.string()), dos(video, clock, {nullptr, nullptr, &drive, nullptr}) {}
};

TEST_F(HostDirectoryTest, HostNamesMatchWithoutCaseAndNewFilesGetUpperCaseNames) {
    put("config.txt", "lower");
    put("Sub/Help.Txt", "nested");
    OnHost pc(root);
    struct Case { std::string_view path; std::string_view bytes; };
    for (const Case c : {Case{"CONFIG.TXT", "lower"}, Case{"c:config.TXT", "lower"}, Case{"sub\\help.txt", "nested"},
                         Case{"SUB/HELP.TXT", "nested"}}) {
        const DosResult opened = pc.dos.openFile(c.path, 0);
        ASSERT_FALSE(opened.failed()) << c.path << ": error " << opened.errorCode();
        std::array<std::uint8_t, 32> buffer{};
        const DosResult read = pc.dos.readFile(opened.ax, buffer);
        // On success ax is the number of bytes read; the rest of the 32-byte buffer is still zeros
        // and must not be compared.
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + read.ax), c.bytes) << c.path;
        pc.dos.closeFile(opened.ax);
    }
    // Creating over an existing name empties that file and keeps its host spelling, so
    // "config.txt" stays in lower case.
    const DosResult created = pc.dos.createFile("config.txt", 0);
    ASSERT_FALSE(created.failed());
    pc.dos.writeFile(created.ax, bytesOf("replaced"));
    pc.dos.closeFile(created.ax);
    // The directory part matches the existing "Sub" without case; only the new last name is put in
    // upper case.
    const DosResult fresh = pc.dos.createFile("sub\\new.dpr", 0);
    ASSERT_FALSE(fresh.failed());
    pc.dos.closeFile(fresh.ax);
    EXPECT_EQ(names(), (std::set<std::string>{"config.txt", "Sub"})) << "an existing name is kept, nothing left over";
    EXPECT_EQ(contents("config.txt"), "replaced");
    EXPECT_TRUE(fs::exists(root / "Sub" / "NEW.DPR"));
}

TEST_F(HostDirectoryTest, ErrorsOfTheHostDirectory) {
    put("locked.btk", "keep");
    // Root passes the host's own permission checks, so the refusals expected below must come from
    // looking at the missing write permission itself.
    fs::permissions(root / "locked.btk", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(root / "dir");
    // Two kinds of link, because the error depends on the place in the path: a link used as a
    // directory gives "path not found", a link as the last name "file not found".
    fs::create_symlink("/etc", root / "outside");
    fs::create_symlink("/etc/hostname", root / "HOST.TXT");
    OnHost pc(root);
    // The access code is DOS's: 0 reads, 1 writes, 2 does both. Rows that create do not use it.
    struct Case { std::string_view what, path; bool create; std::uint8_t access; std::uint16_t error; };
    const Case cases[] = {
        {"a missing file", "none.dpr", false, 0, dos_error::FILE_NOT_FOUND},
        {"a missing directory", "nodir\\x.dpr", false, 0, dos_error::PATH_NOT_FOUND},
        {"create in a missing directory", "nodir\\x.dpr", true, 0, dos_error::PATH_NOT_FOUND},
        {"a read-only file, even for root", "LOCKED.BTK", false, 2, dos_error::ACCESS_DENIED},
        {"create over a read-only file", "locked.btk", true, 0, dos_error::ACCESS_DENIED},
        {"a directory", "dir", false, 0, dos_error::ACCESS_DENIED},
        {"a link out of the directory", "outside\\hostname", false, 0, dos_error::PATH_NOT_FOUND},
        {"a link to a file", "host.txt", false, 0, dos_error::FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        const DosResult result = c.create ? pc.dos.createFile(c.path, 0) : pc.dos.openFile(c.path, c.access);
        EXPECT_TRUE(result.failed()) << c.what;
        EXPECT_EQ(result.errorCode(), c.error) << c.what;
    }
    const struct { std::string_view what, path; std::uint16_t error; } deletes[] = {
        {"delete a missing file", "none.dpr", dos_error::FILE_NOT_FOUND},
        {"delete a read-only file", "locked.btk", dos_error::ACCESS_DENIED},
        {"delete a directory", "dir", dos_error::ACCESS_DENIED},
        {"delete through a link out of the directory", "outside\\hostname", dos_error::PATH_NOT_FOUND},
        {"delete a link to a file", "host.txt", dos_error::FILE_NOT_FOUND},
    };
    for (const auto& d : deletes) {
        const DosResult result = pc.dos.deleteFile(d.path);
        EXPECT_TRUE(result.failed()) << d.what;
        EXPECT_EQ(result.errorCode(), d.error) << d.what;
    }
    // The refused delete must leave the link itself in place, not just the file it points to.
    EXPECT_TRUE(fs::is_symlink(root / "HOST.TXT"));
    put("gone.elg", "x");
    // Deleting matches without case too: GONE.ELG removes gone.elg.
    EXPECT_FALSE(pc.dos.deleteFile("GONE.ELG").failed());
    EXPECT_FALSE(fs::exists(root / "gone.elg"));
    const DosResult reader = pc.dos.openFile("locked.btk", 0);
    EXPECT_FALSE(reader.failed()) << "a read-only file opens for reading";
    pc.dos.closeFile(reader.ax);
    EXPECT_EQ(contents("locked.btk"), "keep");
}

TEST_F(HostDirectoryTest, StandInsShowReadOnlyWhereTheDirectoryHasNoFileOfTheirName) {
    put("installed/hlpa.txt", "installed help");
    put("installed/config.txt", "user config");
    put("Config.Txt", "own config");
    fs::create_directory(root / "sub");
    fs::create_symlink(root / "installed" / "hlpa.txt", root / "installed" / "linked.txt");
    OnHost pc(root);
    // The installed path may itself be a symbolic link and is followed, unlike a link found inside
    // the drive's directory.
    pc.drive.addStandIn("HLPA.TXT", (root / "installed" / "linked.txt").string());
    pc.drive.addStandIn("CONFIG.TXT", (root / "installed" / "config.txt").string());
    pc.drive.addStandIn("NONE.TXT", (root / "installed" / "none.txt").string());
    // Reads a whole short file through DOS. Any failure to open gives no value, so checks that
    // need the error code call openFile themselves.
    const auto read = [&](std::string_view path) -> std::optional<std::string> {
        const DosResult opened = pc.dos.openFile(path, 0);
        if (opened.failed()) return std::nullopt;
        std::array<std::uint8_t, 32> buffer{};
        const DosResult got = pc.dos.readFile(opened.ax, buffer);
        pc.dos.closeFile(opened.ax);
        return std::string(buffer.begin(), buffer.begin() + got.ax);
    };
    EXPECT_EQ(read("hlpa.txt"), "installed help") << "through a link to the installed file";
    EXPECT_EQ(read("C:HLPA.TXT"), "installed help");
    EXPECT_EQ(read("config.txt"), "own config") << "the directory's own file wins";
    EXPECT_EQ(read("sub\\hlpa.txt"), std::nullopt) << "only the drive's root";
    EXPECT_EQ(pc.dos.openFile("none.txt", 0).errorCode(), dos_error::FILE_NOT_FOUND) << "a stand-in that is missing";
    EXPECT_EQ(pc.dos.openFile("hlpa.txt", 2).errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(pc.dos.createFile("hlpa.txt", 0).errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(pc.dos.deleteFile("hlpa.txt").errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(contents("installed/hlpa.txt"), "installed help");
    EXPECT_EQ(names(), (std::set<std::string>{"Config.Txt", "installed", "sub"})) << "nothing made in the directory";
    put("HLPA.TXT", "own help");
    EXPECT_EQ(read("hlpa.txt"), "own help") << "a file put in the directory wins at once";
}

// A command file is opened for reading and writing though only read: its stand-in opens so, reads
// as the installed file, and refuses every change (error 5), root included.
TEST_F(HostDirectoryTest, AStandInThatOpensForWritingRefusesEveryChange) {
    put("installed/verify.cmd", "nt\r\n");
    OnHost pc(root);
    pc.drive.addStandIn("VERIFY.CMD", (root / "installed" / "verify.cmd").string(),
                        host::HostDirectory::StandInOpen::FOR_WRITING_UNCHANGED);
    const DosResult opened = pc.dos.openFile("verify.cmd", 2);
    ASSERT_FALSE(opened.failed());
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(pc.dos.readFile(opened.ax, buffer).ax, 4u);
    // Back to the start, so that a write let through would turn "nt" into "fm" and show in the
    // check of the installed file.
    pc.dos.seekFile(opened.ax, SeekMethod::FROM_START, 0);
    EXPECT_EQ(pc.dos.writeFile(opened.ax, bytesOf("fm")).errorCode(), dos_error::ACCESS_DENIED);
    pc.dos.writeFile(opened.ax, {});  // a write of nothing would cut the file at the pointer
    // The refused writes leave nothing to carry out, so closing must report success.
    EXPECT_FALSE(pc.dos.closeFile(opened.ax).failed());
    EXPECT_EQ(pc.dos.createFile("verify.cmd", 0).errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(pc.dos.deleteFile("verify.cmd").errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(contents("installed/verify.cmd"), "nt\r\n");
    EXPECT_EQ(names(), std::set<std::string>{"installed"}) << "nothing made in the directory";
}

TEST_F(HostDirectoryTest, AFileChangesWholeWhenItsHandleCloses) {
    put("TST.BTK", std::string(100, '.'));
    OnHost pc(root);
    const DosResult opened = pc.dos.openFile("tst.btk", 2);
    ASSERT_FALSE(opened.failed());
    // Four bytes at 90 of 100 fall inside the file: 90 dots, LIST and the last 6 dots keep the
    // length at 100.
    pc.dos.seekFile(opened.ax, SeekMethod::FROM_START, 90);
    pc.dos.writeFile(opened.ax, bytesOf("LIST"));
    EXPECT_EQ(contents("TST.BTK"), std::string(100, '.')) << "the file is not changed in place";
    std::array<std::uint8_t, 4> back{};
    // The write moved the pointer to 94, so it has to go back before the same four bytes can be
    // read.
    pc.dos.seekFile(opened.ax, SeekMethod::FROM_START, 90);
    pc.dos.readFile(opened.ax, back);
    EXPECT_EQ(std::string(back.begin(), back.end()), "LIST") << "the handle reads what it wrote";
    EXPECT_FALSE(pc.dos.closeFile(opened.ax).failed());
    EXPECT_EQ(contents("TST.BTK"), std::string(90, '.') + "LIST" + std::string(6, '.'));
    EXPECT_EQ(names(), std::set<std::string>{"TST.BTK"});
}

// What a killed run left (its unlocked ".korvel-" temporaries) goes when the drive is next opened;
// a temporary a running program holds locked, and every other name, stays.
TEST_F(HostDirectoryTest, OpeningTheDriveRemovesOnlyTheTemporariesNoRunHolds) {
    put(".korvel-Ab12Cd", "left by a killed run");
    put(".korvel-Held01", "a running program's");
    put("korvel-Ab12Cd", "the user's");
    put("KEEP.BTK", "the user's");
    const int held = ::open((root / ".korvel-Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock belongs to this opening of the file, so it conflicts with a lock tried through
    // another one, even in the same process. It must be held until the drive has been opened.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    { const HostDirectory drive(root.string()); }
    ::close(held);
    EXPECT_EQ(names(), (std::set<std::string>{".korvel-Held01", "korvel-Ab12Cd", "KEEP.BTK"}));
}

// A write over an existing file needs a new copy beside it: a directory that refuses one is an
// access failure (error 5), a drive with no room a write that moves nothing; the file stays whole.
TEST(HostDirectoryFailures, AReadOnlyDirectoryRefusesAWriteAFullDriveMovesNothing) {
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        SmallFileSystem small(1 << 20);
        // The small volume cannot be mounted on every host; there the test is skipped, not failed.
        if (!small.mounted()) GTEST_SKIP() << small.skipReason();
        // Written while the volume still takes data; both cases then start from the same whole
        // file.
        std::ofstream(small.path() + "/TST.BTK", std::ios::binary) << std::string(1000, 'o');
        if (readOnly) {
            ASSERT_TRUE(small.makeReadOnly());
        } else {
            small.fill();
        }
        OnHost pc(small.path());
        const DosResult opened = pc.dos.openFile("tst.btk", 2);
        ASSERT_FALSE(opened.failed());
        const DosResult written = pc.dos.writeFile(opened.ax, bytesOf("LIST"));
        EXPECT_EQ(written.failed(), readOnly);
        // ax carries the error code on failure and the count of bytes on success. A full drive is
        // thus no error to DOS: the call succeeds with 0 of the 4 bytes written.
        EXPECT_EQ(written.ax, readOnly ? dos_error::ACCESS_DENIED : 0);
        pc.dos.closeFile(opened.ax);
        std::ifstream in(small.path() + "/TST.BTK", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(1000, 'o'));
    }
}

TEST_F(HostDirectoryTest, FilesLeftOpenAreWrittenWhenTheMachineGoes) {
    {
        OnHost pc(root);
        // Attribute 1 is DOS's read-only bit. It does not bind the handle that create returns,
        // which can still write; on the host it shows as a missing owner's write permission.
        const DosResult created = pc.dos.createFile("b.dpr", 0x01);
        ASSERT_FALSE(created.failed());
        // The handle stays open on purpose: the end of the block destroys the machine, and that
        // must put the data in place.
        pc.dos.writeFile(created.ax, bytesOf("forty bytes"));
    }
    EXPECT_EQ(contents("B.DPR"), "forty bytes");
    EXPECT_EQ(fs::status(root / "B.DPR").permissions() & fs::perms::owner_write, fs::perms::none)
        << "created read-only";
    EXPECT_EQ(names(), std::set<std::string>{"B.DPR"});
}

TEST_F(HostDirectoryTest, WriteOfZeroBytesCutsTheFile) {
    put("ELOG.ELG", "0123456789");
    OnHost pc(root);
    const DosResult opened = pc.dos.openFile("elog.elg", 1);
    ASSERT_FALSE(opened.failed());
    // The pointer decides what survives: at 4, the bytes at 0 to 3 stay and the other six go.
    pc.dos.seekFile(opened.ax, SeekMethod::FROM_START, 4);
    pc.dos.writeFile(opened.ax, {});
    pc.dos.closeFile(opened.ax);
    EXPECT_EQ(contents("ELOG.ELG"), "0123");
}

TEST_F(HostDirectoryTest, FreeSpaceIsTheHostVolumesInDosTerms) {
    HostDirectory drive(root.string());
    const FreeSpace space = drive.freeSpace();
    EXPECT_EQ(space.bytesPerSector, 512);
    // 0xFFFF sectors per cluster is DOS's answer for an invalid drive, so a working one must not
    // give it.
    EXPECT_NE(space.sectorsPerCluster, 0xFFFF);
    EXPECT_LE(space.freeClusters, space.totalClusters);
    const fs::space_info host = fs::space(root);
    const std::uint64_t cluster = std::uint64_t{space.sectorsPerCluster} * 512;
    // DOS counts clusters in 16 bits, so a large volume is capped. With 64 sectors, or 32768
    // bytes, to a cluster, anything from about 2 GiB up shows 65535 clusters.
    EXPECT_EQ(space.totalClusters, std::min<std::uint64_t>(host.capacity / cluster, 0xFFFF));

    // A directory that goes away while the machine runs is a drive that stops answering.
    fs::create_directory(root / "floppy");
    HostDirectory floppy((root / "floppy").string());
    pc::VideoAdapter video(pc::AdapterKind::COLOUR);
    pc::ManualClock clock;
    // The first place in the list makes this directory drive A:.
    pc::DosEmulation dos(video, clock, {&floppy, nullptr, nullptr, nullptr});
    std::array<std::uint8_t, 512> sector{};
    // The read must succeed first, so that the failure after the removal can only come from the
    // directory's absence.
    EXPECT_TRUE(dos.absoluteDiskRead(0, 1, 0, sector));
    fs::remove(root / "floppy");
    EXPECT_FALSE(dos.absoluteDiskRead(0, 1, 0, sector));
    // Drive numbers differ by call: here 1 is A:, since 0 means the current drive, while the
    // absolute read above counts A: as 0.
    EXPECT_EQ(dos.getFreeSpace(1).sectorsPerCluster, 0xFFFF);
    EXPECT_EQ(dos.createFile("a:x.txt", 0).errorCode(), dos_error::PATH_NOT_FOUND);
}

}  // namespace
}  // namespace korvel::host
