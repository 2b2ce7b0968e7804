// korvel-machine info as a user runs it: what it says of each container (exported from a machine
// whose drive holds data in one track), of a container it does not read, of a damaged dynamic VHD
// and of files that are no image; and that it reads a file another program holds for writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine_tool.h"

namespace korvel {
namespace {

TEST(ImageInfo, NamesEachContainerWithItsGeometryAndSizes) {
    TemporaryMachine machine;
    {
        const int fd = ::open((machine.path() + "/drive0.img").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::vector<std::uint8_t> track(17 * 512, 0x6B);
        ASSERT_EQ(::pwrite(fd, track.data(), track.size(), 0), static_cast<ssize_t>(track.size()));
        ::close(fd);
    }
    TemporaryDirectory temporary;
    const std::string data = "data: 21411840 bytes (2460 tracks of 17 sectors)\n";
    struct Case {
        const char* as;
        std::string said;  // after "FILE: "
    };
    const Case cases[] = {
        {"raw", "raw image\ngeometry: none stated (a raw image: import needs --geometry CxH)\n" + data},
        {"vhd", "fixed VHD\ngeometry: 615 x 4 x 17, as its VHD footer states it\n" + data},
        // The copy of the footer, the header, a sector of table, one block and the footer.
        {"vhd-dynamic", "dynamic VHD\ngeometry: 615 x 4 x 17, as its VHD footer states it\n" + data +
                            "allocated: 1 of 11 blocks of 2097152 bytes (2097152 bytes; the file is 2100224)\n"},
        {"hdi", "HDI image\ngeometry: 615 x 4 x 17, as its HDI header states it\n" + data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.as);
        const std::string file = temporary.path() + "/d." + c.as;
        ASSERT_EQ(tool({"export", machine.path(), file, "--as", c.as}, temporary.path()).exitStatus, 0);
        const std::string before = fileBytes(file);
        const ProcessResult info = tool({"info", file}, temporary.path());
        EXPECT_EQ(info.exitStatus, 0) << info.standardError;
        EXPECT_EQ(info.standardOutput, file + ": " + c.said);
        EXPECT_TRUE(fileBytes(file) == before) << "info changed the file";
    }
}

TEST(ImageInfo, NamesWhatItCannotDescribe) {
    TemporaryDirectory temporary;
    TemporaryMachine machine;
    const std::string vhd = temporary.path() + "/d.vhd";
    ASSERT_EQ(tool({"export", machine.path(), vhd, "--as", "vhd-dynamic"}, temporary.path()).exitStatus, 0);
    std::string damaged = fileBytes(vhd);
    damaged.replace(1536, 4, std::string("\x00\x10\x00\x00", 4));  // block 0 at 512 MiB, far beyond the file's end
    temporary.write("damaged.vhd", damaged);
    temporary.write("d.qcow2", std::string("QFI\xFB\x00\x00\x00\x03", 8) + std::string(1024, '\0'));

    const ProcessResult qcow2 = tool({"info", temporary.path() + "/d.qcow2"}, temporary.path());
    EXPECT_EQ(qcow2.exitStatus, 0) << qcow2.standardError;
    EXPECT_EQ(qcow2.standardOutput,
              temporary.path() + "/d.qcow2: qcow2 image, which korvel does not read: convert it to raw or VHD first\n");
    struct Case {
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {temporary.path() + "/damaged.vhd", "damaged.vhd: is a damaged dynamic VHD: block 0 at 536870912 lies outside the file"},
        {temporary.path() + "/none.img", "none.img: cannot read: No such file or directory"},
        {temporary.path(), ": is a directory"},
    };
    for (const Case& c : cases) expectRefused({"info", c.file}, c.message, temporary.path());
}

TEST(ImageInfo, ReadsAFileAnotherProgramHoldsForWriting) {
    TemporaryMachine machine;
    const std::string image = machine.path() + "/drive0.img";
    const ProcessResult free = tool({"info", image}, machine.path());
    EXPECT_EQ(free.exitStatus, 0) << free.standardError;
    EXPECT_EQ(free.standardOutput.find("in use"), std::string::npos) << free.standardOutput;
    // The lock korvel holds on a drive's image while it runs.
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const ProcessResult held = tool({"info", image}, machine.path());
    ::close(fd);
    EXPECT_EQ(held.exitStatus, 0) << held.standardError;
    EXPECT_EQ(held.standardOutput, free.standardOutput + "in use: another program has it open for writing; it may change meanwhile\n");
}

}  // namespace
}  // namespace korvel
