// korvel-machine import and export as a user runs them: round trips through the four
// containers, what qemu-img and libvhdi make of the VHDs and a dynamic VHD qemu-img made, a
// dynamic VHD killed while it grows, an imported drive the program can use at once, the refusals,
// and an export that fails or is killed leaving no file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "machine_tool.h"
#include "platform/host/dynamic_vhd_driver.h"
#include "platform/host/image_drivers.h"
#include "platform/pc/disk_geometry.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Bytes that differ from track to track, written into a machine's image over every `stride`-th
// track, the rest left as holes: data a copy could mix up, and a sparse file to keep sparse.
void fillImage(const std::string& image, std::uint64_t bytes, std::uint64_t stride) {
    const int fd = ::open(image.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << image;
    std::mt19937 random(7);
    std::vector<std::uint8_t> track(pc::TRACK_BYTES);
    for (std::uint64_t at = 0; at < bytes; at += stride * pc::TRACK_BYTES) {
        for (auto& byte : track) byte = static_cast<std::uint8_t>(random());
        ASSERT_EQ(::pwrite(fd, track.data(), track.size(), static_cast<off_t>(at)), static_cast<ssize_t>(track.size()));
    }
    ::close(fd);
}

// Every file under a directory with its bytes, to see that nothing was written.
std::map<std::string, std::string> snapshot(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        files[fs::relative(entry.path(), directory).string()] = entry.is_regular_file() ? fileBytes(entry.path()) : "(dir)";
    }
    return files;
}

std::string drive0Image(const std::string& machine) { return machine + "/drive0.img"; }

// Runs a shell command, killed (SIGKILL) after `seconds` unless it ended before: whether the
// time ran out (137 killed, 124 ended by itself as the time ran out); a command that ends
// otherwise than with status 0 fails the test.
bool killedAfter(const std::string& seconds, const std::string& command, const std::string& workingDirectory) {
    const std::string timeout = hostProgram("timeout");
    EXPECT_FALSE(timeout.empty()) << "timeout (coreutils) is not on the PATH";
    const ProcessResult run =
        runProcess({timeout, "--foreground", "-s", "KILL", seconds, "/bin/sh", "-c", "exec " + command}, workingDirectory);
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == 128 + 9 || run.exitStatus == 124)
        << run.exitStatus << " " << run.standardError;
    return run.exitStatus != 0;
}

// How long a shell command takes when it runs to its end (it must end with status 0).
double secondsToRun(const std::string& command, const std::string& workingDirectory) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runProcess({"/bin/sh", "-c", command}, workingDirectory).exitStatus, 0) << command;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string secondsText(double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

TEST(ImportExport, RoundTripsThroughEachContainerKeepTheDataAndTheGeometry) {
    struct Case {
        std::vector<std::string> init;
        std::string geometry;  // what a raw image is imported with
        unsigned cylinders, heads, cmosType;
    };
    const Case cases[] = {
        {{}, "615x4", 615, 4, 2},                       // the AT type of its geometry again
        {{"--drive0", "100x3:5"}, "100x3:5", 100, 3, 1},  // a VHD or HDI has no CMOS type: 1
    };
    for (const Case& c : cases) {
        TemporaryMachine machine(c.init);
        const std::string image = drive0Image(machine.path());
        const std::uint64_t bytes = std::uint64_t{c.cylinders} * c.heads * pc::TRACK_BYTES;
        fillImage(image, bytes, 5);
        const std::string data = fileBytes(image);
        ASSERT_EQ(data.size(), bytes);
        TemporaryDirectory temporary;
        for (const char* as : {"raw", "vhd", "vhd-dynamic", "hdi"}) {
            SCOPED_TRACE(std::string(as) + " of " + std::to_string(c.cylinders) + "x" + std::to_string(c.heads));
            const std::string file = temporary.path() + "/out." + as;
            const ProcessResult exported = tool({"export", machine.path(), file, "--as", as}, temporary.path());
            ASSERT_EQ(exported.exitStatus, 0) << exported.standardError;
            if (std::string(as) != "vhd-dynamic") {  // a flat container: the data where it lies in the image
                const std::string written = fileBytes(file);
                const std::size_t dataAt = std::string(as) == "hdi" ? 4096 : 0;
                EXPECT_EQ(written.size(), bytes + (std::string(as) == "raw" ? 0 : std::string(as) == "vhd" ? 512 : 4096));
                EXPECT_TRUE(written.compare(dataAt, bytes, data) == 0) << "the exported data differs";
            }

            const std::string back = temporary.path() + "/back-" + as;
            std::vector<std::string> import{"import", back, file};
            if (std::string(as) == "raw") import.insert(import.end(), {"--geometry", c.geometry});
            const ProcessResult imported = tool(import, temporary.path());
            ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
            EXPECT_TRUE(fileBytes(drive0Image(back)) == data) << "the imported data differs";
            const nlohmann::json drive = showJson(back).at("drives").at(0);
            EXPECT_EQ(drive.at("geometry"),
                      (nlohmann::json{{"cylinders", c.cylinders}, {"heads", c.heads}, {"sectors_per_track", 17}}));
            EXPECT_EQ(drive.at("cmos_type"), std::string(as) == "raw" && c.geometry.find(':') != std::string::npos
                                                 ? 5u
                                                 : c.cmosType);
            // Formatted at interleave 1 (the default), nothing flagged, no defects.
            EXPECT_EQ(drive.at("format").at("interleaves"),
                      (nlohmann::json::array({{{"interleave", 1}, {"tracks", c.cylinders * c.heads}}})));
            EXPECT_TRUE(drive.at("format").at("bad_sectors").empty());
            EXPECT_TRUE(drive.at("defects").empty());
        }
    }
}

TEST(ImportExport, QemuImgReadsTheVhdAsAFixedImageOfTheDrivesSize) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); the VHD is not tried with it";
    TemporaryMachine machine;
    fillImage(drive0Image(machine.path()), 615ull * 4 * pc::TRACK_BYTES, 7);
    TemporaryDirectory temporary;
    const std::string vhd = temporary.path() + "/d.vhd";
    ASSERT_EQ(tool({"export", machine.path(), vhd, "--as", "vhd"}, temporary.path()).exitStatus, 0);

    const ProcessResult info = runProcess({qemuImg, "info", "-f", "vpc", "--output=json", vhd}, temporary.path());
    ASSERT_EQ(info.exitStatus, 0) << info.standardError;
    const auto facts = nlohmann::json::parse(info.standardOutput);
    EXPECT_EQ(facts.at("format"), "vpc");
    EXPECT_EQ(facts.at("virtual-size"), 615u * 4 * 17 * 512);
    // A fixed disk: each stretch of the drive lies in the file at its own offset.
    const ProcessResult map = runProcess({qemuImg, "map", "-f", "vpc", "--output=json", vhd}, temporary.path());
    ASSERT_EQ(map.exitStatus, 0) << map.standardError;
    for (const auto& stretch : nlohmann::json::parse(map.standardOutput)) EXPECT_EQ(stretch.at("offset"), stretch.at("start"));
    const std::string raw = temporary.path() + "/d.raw";
    ASSERT_EQ(runProcess({qemuImg, "convert", "-f", "vpc", "-O", "raw", vhd, raw}, temporary.path()).exitStatus, 0);
    EXPECT_TRUE(fileBytes(raw) == fileBytes(drive0Image(machine.path())));

    // And a fixed VHD qemu-img made comes in with the geometry its footer gives.
    const std::string made = temporary.path() + "/q.vhd";
    ASSERT_EQ(runProcess({qemuImg, "create", "-f", "vpc", "-o", "subformat=fixed", made, "20M"}, temporary.path()).exitStatus, 0);
    const ProcessResult imported = tool({"import", temporary.path() + "/q", made}, temporary.path());
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    EXPECT_EQ(showJson(temporary.path() + "/q").at("drives").at(0).at("geometry").at("heads"), 4);
}

TEST(ImportExport, QemuImgAndLibvhdiReadTheDynamicVhdAsTheDrivesData) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); the dynamic VHD is not tried with it";
    TemporaryMachine machine;
    const std::string image = drive0Image(machine.path());
    // Data in tracks 0, 600, 1200, 1800 and 2400 (in 2 MiB blocks 0, 2, 4, 7 and 9 of 11), holes
    // between: blocks written, blocks never allocated.
    fillImage(image, 615ull * 4 * pc::TRACK_BYTES, 600);
    TemporaryDirectory temporary;
    const std::string vhd = temporary.path() + "/d.vhd";
    ASSERT_EQ(tool({"export", machine.path(), vhd, "--as", "vhd-dynamic"}, temporary.path()).exitStatus, 0);
    const ProcessResult info = runProcess({qemuImg, "info", "-f", "vpc", "--output=json", vhd}, temporary.path());
    ASSERT_EQ(info.exitStatus, 0) << info.standardError;
    EXPECT_EQ(nlohmann::json::parse(info.standardOutput).at("virtual-size"), 615u * 4 * 17 * 512);
    const ProcessResult compare = runProcess({qemuImg, "compare", "-f", "raw", "-F", "vpc", image, vhd}, temporary.path());
    EXPECT_EQ(compare.exitStatus, 0) << compare.standardOutput << compare.standardError;
    // Blocks with no data are not allocated: qemu-img maps them as zeros, not data.
    const ProcessResult map = runProcess({qemuImg, "map", "-f", "vpc", "--output=json", vhd}, temporary.path());
    ASSERT_EQ(map.exitStatus, 0) << map.standardError;
    std::uint64_t dataBytes = 0;
    for (const auto& stretch : nlohmann::json::parse(map.standardOutput)) {
        if (stretch.at("data").get<bool>()) dataBytes += stretch.at("length").get<std::uint64_t>();
    }
    EXPECT_EQ(dataBytes, 5u * (2u << 20)) << "only the five blocks with data are allocated";

    std::string skip;
    const auto libvhdi = readWithLibvhdi(vhd, temporary.path(), skip);
    if (!libvhdi) GTEST_SKIP() << skip;
    EXPECT_EQ(libvhdi->problem, "");
    EXPECT_EQ(libvhdi->diskType, "3");
    EXPECT_TRUE(libvhdi->data == fileBytes(image)) << "libvhdi reads other data";
}

TEST(ImportExport, ADynamicVhdQemuImgMadeComesInWithItsData) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes the dynamic VHD";
    TemporaryDirectory temporary;
    // Random data, with a stretch of zeros that qemu-img leaves unallocated.
    std::mt19937 random(11);
    std::string data(615u * 4 * 17 * 512, '\0');
    for (std::size_t at = 0; at < data.size(); ++at) {
        if (at < (6u << 20) || at >= (10u << 20)) data[at] = static_cast<char>(random());
    }
    const std::string raw = temporary.write("source.img", data);
    const std::string vhd = temporary.path() + "/q.vhd";
    const ProcessResult made = runProcess(
        {qemuImg, "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=dynamic,force_size=on", raw, vhd}, temporary.path());
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    // Its footer states the largest geometry (the size is the footer's): the drive's is given.
    expectRefused({"import", temporary.path() + "/m", vhd}, "its VHD footer gives the geometry 65535 x 16 x 255", temporary.path());
    const ProcessResult imported = tool({"import", temporary.path() + "/m", vhd, "--geometry", "615x4"}, temporary.path());
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    EXPECT_TRUE(fileBytes(temporary.path() + "/m/drive0.img") == data) << "the imported data differs";
    // And out again as a dynamic VHD, which qemu-img finds equal to the data it started from.
    const std::string back = temporary.path() + "/back.vhd";
    ASSERT_EQ(tool({"export", temporary.path() + "/m", back, "--as", "vhd-dynamic"}, temporary.path()).exitStatus, 0);
    const ProcessResult compare = runProcess({qemuImg, "compare", "-f", "raw", "-F", "vpc", raw, back}, temporary.path());
    EXPECT_EQ(compare.exitStatus, 0) << compare.standardOutput << compare.standardError;
}

TEST(ImportExport, ADynamicVhdKilledWhileItGrowsReadsTheSameToEveryReaderBlockByBlockOldOrNew) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it reads the VHD after each kill";
    // A drive of 85 blocks of 4 KiB (the last one half used), written block by block in a
    // shuffled order, again and again with a new pattern each round: the first round allocates.
    constexpr pc::DiskGeometry geometry{20, 2, 17};
    constexpr std::uint32_t BLOCK = 4096;
    const std::uint64_t bytes = geometry.imageBytes();
    const std::uint64_t blocks = (bytes + BLOCK - 1) / BLOCK;
    const auto pattern = [](std::uint64_t block, unsigned round) { return static_cast<std::uint8_t>((block * 7 + round) % 255 + 1); };
    TemporaryDirectory temporary;
    const std::string vhd = temporary.path() + "/d.vhd";
    std::mt19937 random(5);
    unsigned allocating = 0;  // trials killed while some blocks were allocated and others not yet
    for (unsigned trial = 0; trial < killTrials(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        std::filesystem::remove(vhd);
        {
            const int fd = ::open(vhd.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            host::DynamicVhdDriver::create(host::DriverFile(fd, vhd), geometry, 0, {}, BLOCK);
            ::close(fd);
        }
        std::vector<std::uint64_t> order(blocks);
        for (std::uint64_t b = 0; b < blocks; ++b) order[b] = b;
        std::shuffle(order.begin(), order.end(), random);
        // The child says each block it has written; it is killed after a chosen number of them.
        // In the first round it waits for a go after each block, so that a loaded machine cannot
        // let it allocate every block before the kill: the kill races the next block's write.
        const unsigned killAfter = static_cast<unsigned>(random() % (2 * blocks));
        int said[2];
        int go[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(said[0]);
            ::close(go[1]);
            auto opened = host::OpenImage::open(vhd, host::ImageAccess::READ_WRITE);
            if (!opened) ::_exit(3);
            for (unsigned round = 1;; ++round) {
                for (const std::uint64_t block : order) {
                    const std::uint64_t at = block * BLOCK;
                    const std::vector<std::uint8_t> data(std::min<std::uint64_t>(BLOCK, bytes - at), pattern(block, round));
                    opened->driver().write(at, data);
                    if (::write(said[1], "+", 1) != 1) ::_exit(4);
                    char granted = 0;
                    if (round == 1 && ::read(go[0], &granted, 1) != 1) ::_exit(5);
                }
            }
        }
        ::close(said[1]);
        ::close(go[0]);
        char note = 0;
        for (unsigned heard = 0; heard < killAfter && ::read(said[0], &note, 1) == 1; ++heard) {
            if (heard < blocks && ::write(go[1], "+", 1) != 1) break;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(said[0]);
        ::close(go[1]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself, status " << status;

        auto opened = host::OpenImage::open(vhd, host::ImageAccess::READ_ONLY);
        ASSERT_TRUE(opened) << opened.problem().text();
        std::vector<std::uint8_t> data(bytes);
        opened->driver().read(0, data);
        // A block is allocated whole or not at all: all zeros, or no sector of zeros. A write over
        // an allocated block, cut by the kill between pages as any file's write can be, leaves
        // each sector old or new.
        std::uint64_t written = 0;
        for (std::uint64_t block = 0; block < blocks; ++block) {
            const auto piece = std::span(data).subspan(block * BLOCK, std::min<std::uint64_t>(BLOCK, bytes - block * BLOCK));
            bool zeroSector = false;
            for (std::size_t at = 0; at < piece.size(); at += 512) {
                const auto sector = piece.subspan(at, 512);
                EXPECT_TRUE(std::all_of(sector.begin(), sector.end(), [&](std::uint8_t b) { return b == sector[0]; }))
                    << "a sector of block " << block << " is torn";
                zeroSector = zeroSector || sector[0] == 0;
            }
            const bool allZero = std::all_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b == 0; });
            EXPECT_TRUE(allZero || !zeroSector) << "block " << block << " is allocated in part";
            written += !allZero;
        }
        allocating += written > 0 && written < blocks;
        // qemu-img and libvhdi read the same bytes.
        const std::string raw = temporary.path() + "/qemu.raw";
        const ProcessResult converted = runProcess({qemuImg, "convert", "-f", "vpc", "-O", "raw", vhd, raw}, temporary.path());
        ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
        EXPECT_TRUE(fileBytes(raw) == std::string(data.begin(), data.end())) << "qemu-img reads other data";
        std::string skip;
        if (const auto libvhdi = readWithLibvhdi(vhd, temporary.path(), skip)) {
            EXPECT_EQ(libvhdi->problem, "");
            EXPECT_TRUE(libvhdi->data == std::string(data.begin(), data.end())) << "libvhdi reads other data";
        }
    }
    EXPECT_GT(allocating, 0u) << "no kill came while blocks were being allocated";
}

TEST(ImportExport, AnImportedImageIsUsableAtOnce) {
    TemporaryMachine source;
    fillImage(drive0Image(source.path()), 615ull * 4 * pc::TRACK_BYTES, 11);
    TemporaryDirectory temporary;
    const std::string raw = temporary.path() + "/drive.img";
    ASSERT_EQ(tool({"export", source.path(), raw}, temporary.path()).exitStatus, 0);
    const std::string machine = temporary.path() + "/m";
    const ProcessResult imported = tool({"import", machine, raw, "--geometry", "615x4"}, temporary.path());
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    // One line of what it made, as init says it.
    EXPECT_EQ(imported.standardOutput, "made " + machine +
                                           ": colour display; drive 0: 615 x 4 x 17, CMOS type 2, formatted at "
                                           "interleave 1, 0 defects; no drive 1\n");

    // The program starts on it, and a verify of the whole drive finds no errors: it has no defects.
    const KorvelRun verify = runKorvel({.machine = machine, .keys = "RET F5 F1 F6 SNAP ESC F8"});
    ASSERT_EQ(verify.exitStatus, 0) << verify.standardError;
    ASSERT_GE(verify.screens.size(), 1u) << verify.screenError;
    EXPECT_EQ(verify.screens[0].text(7, 21, 28), "THERE WERE 0 ERRORS DETECTED") << verify.screens[0].row(7);
    // A format at interleave 3, which show then finds on every track.
    const KorvelRun format = runKorvel({.machine = machine, .keys = "F5 F4 \"y\" RET F8", .tail = {"il", "3"}});
    ASSERT_EQ(format.exitStatus, 0) << format.standardError;
    EXPECT_EQ(showJson(machine).at("drives").at(0).at("format").at("interleaves"),
              (nlohmann::json::array({{{"interleave", 3}, {"tracks", 2460}}})));
}

TEST(ImportExport, AnImportReplacesAnExistingDriveAndKeepsTheRest) {
    TemporaryMachine machine({"--drive1", "3"});  // drive 0 with its maker's defects, drive 1 of type 3
    TemporaryDirectory temporary;
    const std::string raw = temporary.path() + "/small.img";
    {
        TemporaryMachine small({"--drive0", "306x4"});
        fillImage(drive0Image(small.path()), 306ull * 4 * pc::TRACK_BYTES, 3);
        ASSERT_EQ(tool({"export", small.path(), raw}, temporary.path()).exitStatus, 0);
    }
    const std::string drive1 = fileBytes(machine.path() + "/drive1.img.format");
    const ProcessResult imported = tool({"import", machine.path(), raw, "--geometry", "306x4", "--interleave", "2"}, "/");
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    EXPECT_EQ(imported.standardOutput, machine.path() + ": drive 0 imported from " + raw +
                                           ": 306 x 4 x 17, CMOS type 1, formatted at interleave 2, 0 defects\n");
    const nlohmann::json doc = showJson(machine.path());
    const nlohmann::json& drive = doc.at("drives").at(0);
    EXPECT_EQ(drive.at("geometry").at("cylinders"), 306);
    EXPECT_EQ(drive.at("cmos_type"), 1);
    EXPECT_EQ(drive.at("format").at("interleaves"), (nlohmann::json::array({{{"interleave", 2}, {"tracks", 1224}}})));
    EXPECT_TRUE(drive.at("defects").empty());
    EXPECT_EQ(doc.at("drives").at(1).at("cmos_type"), 3);
    EXPECT_EQ(fileBytes(machine.path() + "/drive1.img.format"), drive1);
    // The new drive's files take names the old drive's did not have; the old ones are gone.
    EXPECT_EQ(drive.at("image"), "drive0-imported.img");
    EXPECT_TRUE(fileBytes(machine.path() + "/drive0-imported.img") == fileBytes(raw));
    for (const char* gone : {"drive0.img", "drive0.img.format", "drive0.img.format-log", "drive0-defects.txt"}) {
        EXPECT_FALSE(fs::exists(machine.path() + "/" + gone)) << gone;
    }
    for (const auto& entry : fs::directory_iterator(machine.path())) {
        EXPECT_NE(entry.path().filename().string().rfind(".korvel-", 0), 0u) << "staged and left: " << entry.path();
    }
    EXPECT_NE(fileBytes(machine.path() + "/drive0-label.txt").find("306 CYL"), std::string::npos);
    // A second import takes the usual names again.
    ASSERT_EQ(tool({"import", machine.path(), raw, "--geometry", "306x4"}, "/").exitStatus, 0);
    EXPECT_EQ(showJson(machine.path()).at("drives").at(0).at("image"), "drive0.img");
    EXPECT_FALSE(fs::exists(machine.path() + "/drive0-imported.img"));
}

TEST(ImportExport, AnImportAddsASecondDrive) {
    TemporaryMachine machine;
    TemporaryDirectory temporary;
    const std::string raw = temporary.path() + "/d.img";
    ASSERT_EQ(tool({"export", machine.path(), raw}, temporary.path()).exitStatus, 0);
    const nlohmann::json before = showJson(machine.path());
    const ProcessResult imported = tool({"import", machine.path(), raw, "--drive", "1", "--geometry", "615x4:7"}, "/");
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    // As init does, it warns of a CMOS type whose table entry is not the drive's geometry.
    EXPECT_NE(imported.standardError.find("warning: drive 1 is 615 x 4 x 17 but the program starts it as its CMOS type 7, "
                                          "462 x 8 x 17; give it AT type 2 with :2"),
              std::string::npos)
        << imported.standardError;
    const nlohmann::json after = showJson(machine.path());
    EXPECT_EQ(after.at("drives").at(0), before.at("drives").at(0));  // drive 0 with its defects, as it was
    EXPECT_EQ(after.at("drives").at(1).at("cmos_type"), 7);
    EXPECT_EQ(after.at("drives").at(1).at("image"), "drive1.img");
    EXPECT_EQ(after.at("cmos_fixed_disk_types"), 0x27);
    EXPECT_TRUE(fileBytes(machine.path() + "/drive1.img") == fileBytes(raw));
}

TEST(ImportExport, AnImportKilledAtAnyMomentLeavesTheOldDriveOrTheNewOne) {
    TemporaryMachine machine;
    const std::string oldData = fileBytes(drive0Image(machine.path()));
    TemporaryDirectory temporary;
    const std::string raw = temporary.path() + "/big.img";
    {
        TemporaryMachine big({"--drive0", "1024x16"});
        fillImage(drive0Image(big.path()), 1024ull * 16 * pc::TRACK_BYTES, 1);
        ASSERT_EQ(tool({"export", big.path(), raw}, temporary.path()).exitStatus, 0);
    }
    const std::string newData = fileBytes(raw);
    temporary.write("old.img", oldData);
    const std::string command =
        std::string(KORVEL_MACHINE_BINARY) + " import " + machine.path() + " " + raw + " --geometry 1024x16";
    const std::string restore =
        std::string(KORVEL_MACHINE_BINARY) + " import " + machine.path() + " " + temporary.path() + "/old.img --geometry 615x4";
    // Kills at moments spread over the time a whole import takes here and now.
    const double whole = secondsToRun(command, temporary.path());
    secondsToRun(restore, temporary.path());
    unsigned killed = 0;
    constexpr int TRIALS = 14;
    for (int trial = 0; trial < TRIALS; ++trial) {
        const std::string delay = secondsText(whole * (trial + 0.5) / TRIALS);
        killed += killedAfter(delay, command, temporary.path());
        // The machine loads, and its drive 0 is wholly the old drive or wholly the new one.
        const nlohmann::json drive = showJson(machine.path()).at("drives").at(0);
        const std::string data = fileBytes(machine.path() + "/" + drive.at("image").get<std::string>());
        if (drive.at("geometry").at("cylinders") == 1024) {
            EXPECT_TRUE(data == newData) << "new geometry without the new data after a kill at " << delay << " s";
            EXPECT_EQ(drive.at("format").at("formatted_tracks"), 16384);
            secondsToRun(restore, temporary.path());  // the old drive back for the next trial
        } else {
            EXPECT_TRUE(data == oldData) << "the old drive changed after a kill at " << delay << " s";
        }
    }
    EXPECT_GT(killed, 0u) << "no trial stopped the import before its end";

    // Into a machine that is not there yet: afterwards it is there whole, or not at all.
    const std::string fresh = temporary.path() + "/fresh/";
    const std::string create = std::string(KORVEL_MACHINE_BINARY) + " import " + fresh + " " + raw + " --geometry 1024x16";
    const double wholeNew = secondsToRun(create, temporary.path());
    for (int trial = 0; trial < TRIALS; ++trial) {
        fs::remove_all(fresh);
        const std::string delay = secondsText(wholeNew * (trial + 0.5) / TRIALS);
        killedAfter(delay, create, temporary.path());
        if (fs::exists(fresh)) {
            EXPECT_TRUE(fileBytes(drive0Image(fresh)) == newData) << "a partial machine after a kill at " << delay << " s";
        }
    }
}

TEST(ImportExport, RefusalsNameTheProblemEndWithStatusTwoAndWriteNothing) {
    TemporaryDirectory temporary;
    TemporaryMachine existing;
    TemporaryMachine noDrives({"--drive0", "none"});
    const std::string raw = temporary.path() + "/d.img";
    const std::string vhd = temporary.path() + "/d.vhd";
    const std::string hdi = temporary.path() + "/d.hdi";
    for (const auto& [file, as] : {std::pair{raw, "raw"}, std::pair{vhd, "vhd"}, std::pair{hdi, "hdi"}}) {
        ASSERT_EQ(tool({"export", existing.path(), file, "--as", as}, temporary.path()).exitStatus, 0);
    }
    // Damaged, dynamic and too-large containers, made from the good ones.
    const auto variant = [&](const std::string& name, const std::string& from, std::size_t at, std::string bytes) {
        std::string content = fileBytes(from);
        content.replace(at, bytes.size(), bytes);
        return temporary.write(name, content);
    };
    const std::size_t footer = 615u * 4 * 17 * 512;
    const std::string damaged = variant("damaged.vhd", vhd, footer + 57, "\x66");
    // A footer changed at one byte, its checksum made right again: ~(the sum of the other bytes).
    const auto changedFooter = [&](std::size_t at, char value) {
        std::string bytes = fileBytes(vhd).substr(footer);
        bytes[at] = value;
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) sum += i >= 64 && i < 68 ? 0 : static_cast<std::uint8_t>(bytes[i]);
        for (std::size_t i = 0; i < 4; ++i) bytes[64 + i] = static_cast<char>(~sum >> (24 - 8 * i));
        return bytes;
    };
    // A fixed disk's footer made disk type 3, at the end and as the copy a dynamic VHD starts with:
    // a dynamic VHD whose footer points at no dynamic disk header.
    const std::string dynamicFooter = changedFooter(63, 3);
    const std::string dynamic = temporary.write("dynamic.vhd", dynamicFooter + std::string(1024, '\0') + dynamicFooter);
    const std::string wide = variant("wide.vhd", vhd, footer, changedFooter(59, 63));  // 615 x 4 x 63
    const std::string shortHdi = variant("short.hdi", hdi, 0x0C, std::string("\x00\x00\x00\x00", 4));
    const std::string qcow2 = variant("d.qcow2", raw, 0, std::string("QFI\xFB\x00\x00\x00\x03", 8));

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::string fresh = temporary.path() + "/fresh";
    const Case cases[] = {
        {{"import", fresh, raw}, "a raw image needs its geometry given (--geometry CxH)"},
        {{"import", fresh, raw, "--geometry", "615x6"}, "holds 21411840 bytes of drive data, not the 615 x 6 x 17 x 512 = 32117760"},
        {{"import", fresh, raw, "--geometry", "2000x4"}, "beyond the AT's 1024 cylinders"},
        {{"import", fresh, raw, "--geometry", "615x4x16"}, "an imported drive has 17 sectors per track"},
        {{"import", fresh, wide}, "its VHD footer gives the geometry 615 x 4 x 63, beyond the AT's"},
        {{"import", fresh, dynamic}, "has a damaged VHD footer: its dynamic disk header at 18446744073709551615 lies outside"},
        {{"import", fresh, qcow2}, "is a qcow2 image: convert it to raw or VHD first"},
        {{"import", fresh, damaged}, "has a damaged VHD footer: its checksum is"},
        {{"import", fresh, shortHdi}, "has a damaged HDI header: it gives 0 bytes of data"},
        {{"import", fresh, temporary.path() + "/none.img", "--geometry", "615x4"}, "none.img: cannot read"},
        {{"import", fresh, raw, "--geometry", "615x4", "--interleave", "17"}, "interleave 17 is out of range (1 to 16)"},
        {{"import", fresh, raw, "--geometry", "615x4", "--interleave", "1x"}, "malformed interleave \"1x\" (1 to 16)"},
        {{"import", fresh, raw, "--geometry", "615x4", "--drive", "2"}, "drive 2 is out of range (0 or 1)"},
        {{"import", fresh, raw, "--geometry", "615x4", "--drive", "b"}, "malformed drive \"b\" (0 or 1)"},
        {{"import", fresh, raw, "--geometry", "615x4", "--format"}, "unknown option \"--format\" for import"},
        {{"import", fresh}, "import needs the image to import"},
        {{"import", existing.path(), damaged}, "has a damaged VHD footer"},
        {{"import", existing.path() + "/drive0.img", raw, "--geometry", "615x4"}, "is not a machine directory"},
        {{"import", noDrives.path(), raw, "--geometry", "615x4", "--drive", "1"}, "a second drive needs a first one"},
        {{"export", existing.path(), temporary.path() + "/x.img", "--as", "qcow2"}, "unknown container \"qcow2\" (raw, vhd, vhd-dynamic or hdi)"},
        {{"export", existing.path(), temporary.path() + "/x.img", "--drive", "1"}, "has no drive 1"},
        {{"export", fresh, temporary.path() + "/x.img"}, "fresh: is not a machine directory"},
        {{"export", existing.path(), temporary.path() + "/nowhere/x.img"}, "cannot write in"},
    };
    const auto before = snapshot(temporary.path());
    const auto machineBefore = snapshot(existing.path());
    const auto emptyBefore = snapshot(noDrives.path());
    for (const Case& c : cases) expectRefused(c.arguments, c.message, temporary.path());
    EXPECT_EQ(snapshot(temporary.path()), before);
    EXPECT_EQ(snapshot(existing.path()), machineBefore);
    EXPECT_EQ(snapshot(noDrives.path()), emptyBefore);
}

TEST(ImportExport, AnExportThatFailsOrIsKilledLeavesNoFile) {
    TemporaryMachine machine({"--drive0", "1024x16"});
    const std::uint64_t bytes = 1024ull * 16 * pc::TRACK_BYTES;
    fillImage(drive0Image(machine.path()), bytes, 1);  // all data: the copy takes its time
    TemporaryDirectory temporary;
    const std::string out = temporary.path() + "/out.vhd";
    const std::string command = std::string(KORVEL_MACHINE_BINARY) + " export " + machine.path() + " " + out + " --as vhd";
    // A file size limit stops the write part way (SIGXFSZ, or EFBIG where it is ignored).
    const ProcessResult signalled = runProcess({"/bin/sh", "-c", "ulimit -f 20000; " + command}, temporary.path());
    EXPECT_NE(signalled.exitStatus, 0);
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    const ProcessResult refused = runProcess({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 20000; " + command}, temporary.path());
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.standardError.find("out.vhd: cannot write: File too large"), std::string::npos) << refused.standardError;
    EXPECT_TRUE(fs::is_empty(temporary.path()));
    // Killed at moments spread over the time a whole export takes here and now: afterwards the
    // file is either not there or whole.
    const double seconds = secondsToRun(command, temporary.path());
    const std::string whole = fileBytes(out);
    fs::remove(out);
    ASSERT_EQ(whole.size(), bytes + 512);
    unsigned killed = 0;
    constexpr int TRIALS = 12;
    for (int trial = 0; trial < TRIALS; ++trial) {
        const std::string delay = secondsText(seconds * (trial + 0.5) / TRIALS);
        killed += killedAfter(delay, command, temporary.path());
        for (const auto& entry : fs::directory_iterator(temporary.path())) {
            EXPECT_EQ(entry.path().string(), out) << "left behind after a kill at " << delay << " s";
            const std::string data = fileBytes(out);
            EXPECT_TRUE(data.size() == whole.size() && data.compare(0, bytes, whole, 0, bytes) == 0)
                << "a partial file after a kill at " << delay << " s";
        }
        fs::remove(out);
    }
    EXPECT_GT(killed, 0u) << "no trial stopped the export before its end";
}

}  // namespace
}  // namespace korvel
