/*
 * Runs the file, drive and display calls of DosEmulation against drives held in memory, checking
 * both what a call returns and what the drive holds afterwards. Most tests plant files straight in
 * a MemoryFileStore, open or create them by DOS path, work through the handle returned in ax, and
 * then read the store back. They share a fixture built anew for each test, so no file or handle
 * carries over from one to the next.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/dos_emulation.h"
#include "platform/pc/memory_file_store.h"

namespace korvel::pc {
namespace {

// The span points into the caller's text and owns nothing, so the text has to outlive the call
// that uses it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Of the four drives only B: and C: have a store; the null entries make A: and D: drives with no
// directory. Paths without a drive letter go to C:.
struct DosFixture : ::testing::Test {
    VideoAdapter video{AdapterKind::COLOUR};
    ManualClock clock;
    MemoryFileStore driveB;
    MemoryFileStore driveC;
    // Declared last because it is built from the members above. Destruction runs in reverse, so
    // the stores still exist when the emulation closes files a test left open.
    DosEmulation dos{video, clock, {nullptr, &driveB, &driveC, nullptr}};

    // ASSERT cannot stand in a function that returns a value, so after a failed open the test runs
    // on with whatever ax holds. Access 0 reads, 1 writes, 2 does both.
    std::uint16_t open(std::string_view path, std::uint8_t access) {
        const DosResult result = dos.openFile(path, access);
        EXPECT_FALSE(result.failed()) << path << ": error " << result.errorCode();
        return result.ax;
    }
    std::string readAll(std::uint16_t handle) {
        std::array<std::uint8_t, 2000> buffer{};
        const DosResult result = dos.readFile(handle, buffer);
        EXPECT_FALSE(result.failed());
        return std::string(buffer.begin(), buffer.begin() + result.ax);
    }
};

// Each row of both tables must fail without changing a drive, so the entries planted here serve
// all rows.
TEST_F(DosFixture, FileErrorsAreDosErrorCodes) {
    driveC.addFile("config.txt", "1");
    driveC.addFile("LOCKED.BTK", "x", FileAttribute::READ_ONLY);
    driveC.addDirectory("SUB");
    struct Case { std::string_view what, path; bool create; std::uint8_t access; std::uint16_t error; };
    const Case cases[] = {
        {"open a missing file", "missing.dpr", false, 2, dos_error::FILE_NOT_FOUND},
        {"open in a missing directory", "nodir\\config.txt", false, 0, dos_error::PATH_NOT_FOUND},
        {"create in a missing directory", "nodir\\new.btk", true, 0, dos_error::PATH_NOT_FOUND},
        {"open beyond D:", "e:config.txt", false, 0, dos_error::PATH_NOT_FOUND},
        {"open on a drive with no directory", "a:config.txt", false, 0, dos_error::PATH_NOT_FOUND},
        {"create on a drive with no directory", "d:new.btk", true, 0, dos_error::PATH_NOT_FOUND},
        {"create over a read-only file", "locked.btk", true, 0, dos_error::ACCESS_DENIED},
        {"open a read-only file to write", "locked.btk", false, 1, dos_error::ACCESS_DENIED},
        {"open a read-only file to read and write", "LOCKED.BTK", false, 2, dos_error::ACCESS_DENIED},
        {"open a directory", "sub", false, 0, dos_error::ACCESS_DENIED},
        {"create over a directory", "sub", true, 0, dos_error::ACCESS_DENIED},
        {"an access code above 2", "config.txt", false, 3, dos_error::INVALID_ACCESS_CODE},
    };
    for (const Case& c : cases) {
        const DosResult result = c.create ? dos.createFile(c.path, 0) : dos.openFile(c.path, c.access);
        EXPECT_TRUE(result.failed()) << c.what;
        EXPECT_EQ(result.errorCode(), c.error) << c.what;
    }
    const struct { std::string_view what, path; std::uint16_t error; } deletes[] = {
        {"delete a missing file", "missing.dpr", dos_error::FILE_NOT_FOUND},
        {"delete in a missing directory", "nodir\\config.txt", dos_error::PATH_NOT_FOUND},
        {"delete on a drive with no directory", "a:config.txt", dos_error::PATH_NOT_FOUND},
        {"delete a read-only file", "locked.btk", dos_error::ACCESS_DENIED},
        {"delete a directory", "sub", dos_error::ACCESS_DENIED},
    };
    for (const auto& d : deletes) {
        const DosResult result = dos.deleteFile(d.path);
        EXPECT_TRUE(result.failed()) << d.what;
        EXPECT_EQ(result.errorCode(), d.error) << d.what;
    }
    // The refused calls must have left LOCKED.BTK in place with its contents, and no failed open
    // or create may keep a handle. A plain file is deleted whatever the case of its name.
    EXPECT_TRUE(driveC.exists("LOCKED.BTK"));
    EXPECT_FALSE(dos.deleteFile("Config.Txt").failed());
    EXPECT_FALSE(driveC.exists("CONFIG.TXT"));
    EXPECT_EQ(dos.openHandleCount(), 0u);
    EXPECT_EQ(driveC.text("LOCKED.BTK"), "x");
}

// A store that fails under a call: the DOS call fails with the store's error, the pointer stays,
// and the file keeps what it held before the handle changed it.
TEST_F(DosFixture, AFailingStoreFailsTheDosCall) {
    std::array<std::uint8_t, 4> buffer{};
    struct Case {
        const char* what;
        StoreCall call;
        std::function<DosResult(std::uint16_t)> dosCall;
    };
    // Each row pairs a DOS call with the store call it depends on: a write of 0 bytes cuts the
    // file through SET_LENGTH, and a seek from the end has to ask for LENGTH.
    const Case cases[] = {
        {"read", StoreCall::READ, [&](std::uint16_t h) { return dos.readFile(h, buffer); }},
        {"write", StoreCall::WRITE, [&](std::uint16_t h) { return dos.writeFile(h, buffer); }},
        {"write of 0 bytes", StoreCall::SET_LENGTH, [&](std::uint16_t h) { return dos.writeFile(h, {}); }},
        {"seek to the end", StoreCall::LENGTH, [&](std::uint16_t h) { return dos.seekFile(h, SeekMethod::FROM_END, 0).result; }},
        {"close", StoreCall::CLOSE, [&](std::uint16_t h) { return dos.closeFile(h); }},
    };
    for (const Case& c : cases) {
        driveC.addFile("TST.DPR", "old bytes");
        const std::uint16_t handle = open("tst.dpr", dos_access::READ_WRITE);
        dos.seekFile(handle, SeekMethod::FROM_START, 4);
        // Only a close after a write has a change to lose: the three bytes at pointer 4 are taken,
        // yet after the failed close the store must still hold "old bytes".
        if (c.call == StoreCall::CLOSE) dos.writeFile(handle, std::array<std::uint8_t, 3>{'n', 'e', 'w'});
        // Armed only now, so that the open, seek and write of the setup go through.
        driveC.failCall(c.call, 1, dos_error::ACCESS_DENIED);
        const DosResult result = c.dosCall(handle);
        EXPECT_TRUE(result.failed()) << c.what;
        EXPECT_EQ(result.errorCode(), dos_error::ACCESS_DENIED) << c.what;
        // A failed close still frees the handle, so only the other rows can ask for the pointer,
        // by a seek of 0 from where it stands, and then close.
        if (c.call != StoreCall::CLOSE) {
            EXPECT_EQ(dos.seekFile(handle, SeekMethod::FROM_CURRENT, 0).position, 4u) << c.what;
            dos.closeFile(handle);
        }
        EXPECT_EQ(driveC.text("TST.DPR"), "old bytes") << c.what;
        EXPECT_EQ(dos.openHandleCount(), 0u) << c.what;
    }
}

TEST_F(DosFixture, HandlesRefuseWhatTheirAccessForbids) {
    driveC.addFile("DATA.BIN", "abc");
    const std::uint16_t reader = open("data.bin", 0);
    const std::uint16_t writer = open("data.bin", 1);
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_EQ(dos.writeFile(reader, bytesOf("x")).errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_EQ(dos.readFile(writer, buffer).errorCode(), dos_error::ACCESS_DENIED);
    EXPECT_FALSE(dos.closeFile(reader).failed());
    EXPECT_EQ(dos.closeFile(reader).errorCode(), dos_error::INVALID_HANDLE) << "closed twice";
    EXPECT_EQ(dos.readFile(1, buffer).errorCode(), dos_error::INVALID_HANDLE) << "standard handles are not files";
    EXPECT_EQ(dos.readFile(99, buffer).errorCode(), dos_error::INVALID_HANDLE);
    EXPECT_FALSE(dos.closeFile(writer).failed());
    EXPECT_EQ(driveC.text("DATA.BIN"), "abc");
}

TEST_F(DosFixture, OpenFilesRunOutAtFifteen) {
    driveC.addFile("A.TXT", "");
    std::vector<std::uint16_t> handles;
    // One file can fill the table, since each open takes a handle of its own. Handles 0 to 4 are
    // the standard ones, so files start at 5.
    for (std::size_t i = 0; i < DosEmulation::MAX_OPEN_FILES; ++i) handles.push_back(open("a.txt", 0));
    EXPECT_EQ(handles.front(), 5);
    EXPECT_EQ(dos.openFile("a.txt", 0).errorCode(), dos_error::TOO_MANY_OPEN_FILES);
    EXPECT_EQ(dos.createFile("b.txt", 0).errorCode(), dos_error::TOO_MANY_OPEN_FILES);
    EXPECT_FALSE(driveC.exists("B.TXT")) << "a create that fails leaves no file";
    // With the table full this becomes the one free handle, so the next open can only return its
    // number.
    EXPECT_FALSE(dos.closeFile(handles[3]).failed());
    EXPECT_EQ(dos.openFile("a.txt", 0).ax, handles[3]) << "the freed handle is used again";
}

TEST_F(DosFixture, NamesMatchWithoutCaseAndAreCreatedInUpperCase) {
    driveC.addFile("Config.Txt", "SETTINGS");
    const std::uint16_t handle = open("CONFIG.txt", 0);
    EXPECT_EQ(readAll(handle), "SETTINGS");
    dos.closeFile(handle);

    // The base name is cut to eight characters and the extension to three, and the b: prefix
    // overrides the default drive.
    const DosResult created = dos.createFile("b:averylongname.btkx", 0);
    ASSERT_FALSE(created.failed());
    EXPECT_EQ(dos.writeFile(created.ax, bytesOf("new")).ax, 3);
    dos.closeFile(created.ax);
    EXPECT_EQ(driveB.fileNames(), std::vector<std::string>{"AVERYLON.BTK"});
    EXPECT_EQ(driveB.text("AVERYLON.BTK"), "new");
    EXPECT_TRUE(driveC.exists("CONFIG.TXT")) << "drive C: untouched";
}

TEST_F(DosFixture, WritesLandAtTheFilePointer) {
    driveC.addFile("TST.BTK", std::string(100, '.'));
    const std::uint16_t handle = open("tst.btk", 2);
    const DosService::SeekResult at90 = dos.seekFile(handle, SeekMethod::FROM_START, 90);
    EXPECT_EQ(at90.position, 90u);
    // These four bytes replace those at 90 to 93 and the length stays 100; the two written at the
    // end make it 102. Going back 12 from there lands on 90 again, where LIST is read.
    dos.writeFile(handle, bytesOf("LIST"));
    const DosService::SeekResult end = dos.seekFile(handle, SeekMethod::FROM_END, 0);
    EXPECT_EQ(end.position, 100u);
    EXPECT_EQ(end.result.ax, 100);
    dos.writeFile(handle, bytesOf("++"));
    EXPECT_EQ(dos.seekFile(handle, SeekMethod::FROM_CURRENT, -12).position, 90u);
    std::array<std::uint8_t, 4> four{};
    EXPECT_EQ(dos.readFile(handle, four).ax, 4);
    EXPECT_EQ(std::string(four.begin(), four.end()), "LIST");
    dos.closeFile(handle);
    EXPECT_EQ(driveC.text("TST.BTK"), std::string(90, '.') + "LIST" + std::string(6, '.') + "++");

    // The empty write at pointer 10 returns a count of 0 and drops the other 92 of the 102 bytes.
    const std::uint16_t again = open("tst.btk", 2);
    dos.seekFile(again, SeekMethod::FROM_START, 10);
    EXPECT_EQ(dos.writeFile(again, {}).ax, 0);
    dos.closeFile(again);
    EXPECT_EQ(driveC.text("TST.BTK"), std::string(10, '.')) << "a write of 0 bytes cuts the file there";
}

TEST_F(DosFixture, CreateEmptiesAnExistingFileAndCanMarkItReadOnly) {
    driveC.addFile("LOG0.BTK", "old contents");
    // Attribute 0x01 is the read-only bit. It binds later opens but not the handle that created
    // the file.
    const DosResult created = dos.createFile("log0.btk", 0x01);
    ASSERT_FALSE(created.failed());
    EXPECT_EQ(driveC.text("LOG0.BTK"), "");
    EXPECT_EQ(dos.writeFile(created.ax, bytesOf("new")).ax, 3) << "the creating handle writes";
    dos.closeFile(created.ax);
    EXPECT_EQ(driveC.text("LOG0.BTK"), "new");
    EXPECT_EQ(dos.openFile("log0.btk", 2).errorCode(), dos_error::ACCESS_DENIED);
}

TEST_F(DosFixture, ReadsStopAtTheEndAndBeforeTheStartNothingMoves) {
    driveC.addFile("SHORT.DPR", "12345");
    const std::uint16_t handle = open("short.dpr", 2);
    std::array<std::uint8_t, 40> block{};
    EXPECT_EQ(dos.readFile(handle, block).ax, 5) << "a short file reads what it holds";
    EXPECT_EQ(dos.readFile(handle, block).ax, 0);
    // 0 - 1 wraps to 0xFFFFFFFF in the 32-bit position. Reads and writes there move no bytes, and
    // the file keeps its five.
    const DosService::SeekResult before = dos.seekFile(handle, SeekMethod::FROM_START, -1);
    EXPECT_EQ(before.position, 0xFFFFFFFFu);
    EXPECT_EQ(dos.readFile(handle, block).ax, 0);
    EXPECT_EQ(dos.writeFile(handle, bytesOf("x")).ax, 0) << "nothing is written far beyond the disk";
    dos.closeFile(handle);
    EXPECT_EQ(driveC.text("SHORT.DPR"), "12345");
}

TEST_F(DosFixture, FreeSpaceComesFromTheDrive) {
    driveB.setFreeSpace(FreeSpace{4, 100, 512, 1000});
    // Drive numbers here count from 1, with 0 for the default drive, so 2 is B: and 0 must match
    // C:. A drive without a store, or a number past the four, shows as 0xFFFF sectors per cluster.
    struct Case { std::uint8_t drive; std::uint16_t sectorsPerCluster, freeClusters; };
    const Case cases[] = {{2, 4, 100}, {0, driveC.freeSpace().sectorsPerCluster, driveC.freeSpace().freeClusters},
                          {1, 0xFFFF, 0}, {4, 0xFFFF, 0}, {5, 0xFFFF, 0}, {27, 0xFFFF, 0}};
    for (const Case& c : cases) {
        const FreeSpace space = dos.getFreeSpace(c.drive);
        EXPECT_EQ(space.sectorsPerCluster, c.sectorsPerCluster) << "drive " << int{c.drive};
        EXPECT_EQ(space.freeClusters, c.freeClusters) << "drive " << int{c.drive};
    }
    EXPECT_EQ(freeBytesOf(dos.getFreeSpace(2)), 4u * 512 * 100);
}

TEST_F(DosFixture, AFullDriveTakesOnlyWhatFits) {
    driveB.setFreeSpace(FreeSpace{1, 2, 512, 100});  // 1024 bytes free
    const DosResult created = dos.createFile("b:archv.btk", 0);
    ASSERT_FALSE(created.failed());
    const std::string image(1000, 'i');
    // The first write leaves 24 of the 1024 bytes, so the second takes 24 and returns that count:
    // a full drive gives a short write.
    EXPECT_EQ(dos.writeFile(created.ax, bytesOf(image)).ax, 1000);
    EXPECT_EQ(dos.writeFile(created.ax, bytesOf(image)).ax, 24);
    dos.closeFile(created.ax);
    EXPECT_EQ(driveB.text("ARCHV.BTK")->size(), 1024u);
}

TEST(FreeSpaceOfBytes, ClustersGrowWithTheVolumeAndCountsStopAt65535) {
    struct Case { std::uint64_t freeBytes, totalBytes; std::uint16_t sectorsPerCluster, freeClusters, totalClusters; };
    // 40 MiB is 81920 sectors, too many for a 16-bit count, so a cluster becomes 2 sectors and
    // 40960 clusters suffice. At 2 TiB even 64 sectors a cluster leave 67108864 clusters, so the
    // counts stop at 65535. Free bytes round down to whole clusters: 999 gives 1.
    const Case cases[] = {
        {999, 10u << 20, 1, 1, 20480},
        {1u << 20, 40u << 20, 2, 1024, 40960},
        {std::uint64_t{1} << 40, std::uint64_t{2} << 40, 64, 65535, 65535},
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const FreeSpace space = freeSpaceOfBytes(c.freeBytes, c.totalBytes);
        EXPECT_EQ(space.bytesPerSector, 512) << c.totalBytes;
        EXPECT_EQ(space.sectorsPerCluster, c.sectorsPerCluster) << c.totalBytes;
        EXPECT_EQ(space.freeClusters, c.freeClusters) << c.totalBytes;
        EXPECT_EQ(space.totalClusters, c.totalClusters) << c.totalBytes;
    }
}

TEST_F(DosFixture, DriveProbeAnswersOnlyForADriveWithADirectory) {
    std::array<std::uint8_t, 512> sector;
    sector.fill(0xEE);
    struct Case { std::uint8_t drive; bool answers; };
    // Drive numbers here count from 0, unlike those of getFreeSpace: 1 is B:, 2 is C:, and 4 lies
    // one past the list.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, false}}) {
        EXPECT_EQ(dos.absoluteDiskRead(c.drive, 1, 0, sector), c.answers) << "drive " << int{c.drive};
    }
    EXPECT_EQ(dos.defaultDrive(), 2);
}

TEST_F(DosFixture, DisplayOutputWritesAtTheCursor) {
    // Row 24 is the bottom one, so the line feed scrolls the page and the cursor stays on that
    // row. The text moves to row 23, which starts at 23 * 160 because each of the 80 cells takes
    // two bytes.
    video.setCursor(0, CursorPosition{24, 0});
    for (const char c : std::string_view("OK\r\n")) dos.displayOutput(static_cast<std::uint8_t>(c));
    EXPECT_EQ(video.page0()[23 * 160], 'O') << "the line moved up with the scroll";
    EXPECT_EQ(video.cursor().row, 24);
    EXPECT_EQ(video.cursor().column, 0);
}

TEST(DosEmulation, FilesLeftOpenAreClosedWhenDosEnds) {
    VideoAdapter video(AdapterKind::COLOUR);
    ManualClock clock;
    MemoryFileStore drive;
    {
        // The inner scope ends the emulation while the store outside lives on and can still be
        // asked. No call closes the handle, so only the destructor can bring openCount to 0.
        DosEmulation dos(video, clock, {nullptr, nullptr, &drive, nullptr});
        dos.createFile("left.txt", 0x01);
        EXPECT_EQ(drive.openCount(), 1u);
    }
    EXPECT_EQ(drive.openCount(), 0u);
    EXPECT_TRUE(drive.readOnly("LEFT.TXT")) << "closing applied the attribute";
}

}  // namespace
}  // namespace korvel::pc
