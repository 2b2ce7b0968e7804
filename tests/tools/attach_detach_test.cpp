// korvel-machine attach and detach as a user runs them: an emulator's image used in place by korvel
// (a dynamic VHD qemu-img made, a fixed VHD, an HDI) and then read by qemu-img and libvhdi, a
// format killed at random moments on a dynamic VHD in place, a file attached to an existing
// machine and detached again, the file locked as the machine's own image is, and the refusals,
// which change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <fstream>
#include <map>
#include <random>

#include "machine_tool.h"
#include "platform/host/image_file.h"
#include "platform/pc/disk_track_format.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// The tests run the attach, detach, import, export, show and check verbs through `tool`, run
// korvel on the resulting machines, and judge the outcome from files: what other readers find in
// the image, what check and show report, and which files a directory holds. Most start from
// driveData(), whose bytes are the same on every call, so an image can be compared with it at any
// later point. The interrupted format is the exception, since its result depends on when the kill
// came; there each track is held against the two states it may be in.
constexpr std::size_t DRIVE_BYTES = 615u * 4 * 17 * 512;
// Drive data starts at this offset in the HDI images that export writes; what lies before it must
// survive korvel's runs unchanged.
constexpr std::size_t HDI_HEADER_BYTES = 4096;

// Random bytes with a stretch of zeros in the middle, which a dynamic VHD leaves unallocated.
std::string driveData() {
    // The fixed seed gives the same bytes on every call and in every run.
    std::mt19937 random(5);
    std::string data(DRIVE_BYTES, '\0');
    for (std::size_t at = 0; at < data.size(); ++at) {
        // The zeros run from 4 MiB up to, but not including, 8 MiB: bytes 4194304 to 8388607. The
        // generator is not advanced there, and the cast keeps the low eight bits of each number.
        if (at < (4u << 20) || at >= (8u << 20)) data[at] = static_cast<char>(random());
    }
    return data;
}

// A snapshot for comparing before and after: each relative path with the file's contents, or a
// marker for a directory. Two equal maps mean that nothing was added, removed or rewritten with
// other bytes; times and permissions are not looked at.
std::map<std::string, std::string> filesUnder(const std::string& directory) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        files[fs::relative(entry.path(), directory).string()] = entry.is_regular_file() ? fileBytes(entry.path()) : "(dir)";
    }
    return files;
}

void expectClean(const std::string& machine) {
    const ProcessResult check = tool({"check", machine}, "/");
    EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
}

// The drive data an image file holds as a reader other than korvel finds it: qemu-img and libvhdi
// for a VHD (each must agree with `expected`), the bytes after the header for an HDI.
void expectReadersFind(const std::string& file, bool vhd, const std::string& expected, const std::string& scratch,
                       const std::string& when) {
    if (!vhd) {
        // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both strings when they
        // differ, some 21 MB each.
        EXPECT_TRUE(fileBytes(file).substr(HDI_HEADER_BYTES) == expected) << when << ": the HDI's data differs";
        return;
    }
    const std::string raw = scratch + "/expected.raw";
    std::ofstream(raw, std::ios::binary).write(expected.data(), static_cast<std::streamsize>(expected.size()));
    // Both formats are named so that qemu-img guesses neither; it exits with 0 only if the
    // contents agree.
    const ProcessResult compare = runProcess({hostProgram("qemu-img"), "compare", "-f", "raw", "-F", "vpc", raw, file}, scratch);
    EXPECT_EQ(compare.exitStatus, 0) << when << ": qemu-img: " << compare.standardOutput << compare.standardError;
    fs::remove(raw);
    std::string skip;
    // libvhdi is optional: without a result the reason is printed and the check rests on qemu-img
    // alone.
    if (const auto libvhdi = readWithLibvhdi(file, scratch, skip)) {
        EXPECT_EQ(libvhdi->problem, "") << when;
        EXPECT_TRUE(libvhdi->data == expected) << when << ": libvhdi reads other data";
    } else {
        std::printf("libvhdi not tried: %s\n", skip.c_str());
    }
}

TEST(AttachInPlace, KorvelRunsOnTheFileItselfAndOtherReadersSeeWhatItDid) {
    const std::string qemuImg = hostProgram("qemu-img");
    // The skip leaves the whole test, so the HDI case, which needs no qemu-img, is not run either.
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHDs";
    const std::string data = driveData();
    struct Case {
        const char* container;
        // A null pointer also tells expectReadersFind below to read the file as an HDI.
        const char* vpcSubformat;  // made by qemu-img; else an HDI made by export
        std::vector<std::string> geometry;
    };
    const Case cases[] = {
        {"dynamic VHD", "dynamic", {"--geometry", "615x4"}},
        {"fixed VHD", "fixed", {"--geometry", "615x4"}},
        {"HDI image", nullptr, {}},  // the geometry from its header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        // Every container starts in a fresh directory. A failing ASSERT returns from the whole
        // test, so the containers after it are not tried.
        TemporaryDirectory temporary;
        const std::string raw = temporary.write("source.img", data);
        std::string file;
        if (c.vpcSubformat != nullptr) {
            file = temporary.path() + "/disk.vhd";
            // Without force_size, qemu-img may round the disk up to a size that its own cylinder,
            // head and sector figures can express; with it the VHD holds exactly DRIVE_BYTES.
            const ProcessResult made = runProcess({qemuImg, "convert", "-f", "raw", "-O", "vpc", "-o",
                                                   std::string("subformat=") + c.vpcSubformat + ",force_size=on", raw, file},
                                                  temporary.path());
            ASSERT_EQ(made.exitStatus, 0) << made.standardError;
        } else {
            file = temporary.path() + "/disk.hdi";
            // qemu-img has no HDI format, so the raw data goes through a throwaway machine and is
            // exported from there.
            ASSERT_EQ(tool({"import", temporary.path() + "/from", raw, "--geometry", "615x4"}, "/").exitStatus, 0);
            ASSERT_EQ(tool({"export", temporary.path() + "/from", file, "--as", "hdi"}, "/").exitStatus, 0);
        }
        // Taken before attach, so that the comparison at the end covers attach and both korvel
        // runs.
        const std::string header = fileBytes(file).substr(0, HDI_HEADER_BYTES);
        const std::string machine = temporary.path() + "/m";
        // Interleave 2 differs both from the 1 that attach takes by default and from the 4 the
        // format uses later, so the number shown tells whose state is in force.
        std::vector<std::string> attach{"attach", machine, file, "--interleave", "2"};
        attach.insert(attach.end(), c.geometry.begin(), c.geometry.end());
        const ProcessResult attached = tool(attach, temporary.path());
        ASSERT_EQ(attached.exitStatus, 0) << attached.standardError;
        // No copy: the machine has no image of its own, and names the file where it stands.
        EXPECT_FALSE(fs::exists(machine + "/drive0.img"));
        const nlohmann::json shown = showJson(machine).at("drives").at(0);
        EXPECT_EQ(shown.at("image"), file);
        EXPECT_EQ(shown.at("container"), c.container);
        // One entry for the whole drive: 615 x 4 = 2460 tracks, all at the interleave given to
        // attach.
        EXPECT_EQ(shown.at("format").at("interleaves"), (nlohmann::json::array({{{"interleave", 2}, {"tracks", 2460}}})));
        expectClean(machine);

        // A destructive test writes every track and puts its data back.
        const KorvelRun tested = runKorvel({.machine = machine, .keys = "F8", .tail = {"dt"}});
        ASSERT_EQ(tested.exitStatus, 0) << tested.standardError;
        // Comparing with the original data catches a track that the test wrote but did not
        // restore.
        expectReadersFind(file, c.vpcSubformat != nullptr, data, temporary.path(), "after dt");
        expectClean(machine);

        // A format fills every data field with zeros, and the state says so.
        const KorvelRun formatted = runKorvel({.machine = machine, .keys = "F8", .tail = {"il", "4", "fm"}});
        ASSERT_EQ(formatted.exitStatus, 0) << formatted.standardError;
        expectReadersFind(file, c.vpcSubformat != nullptr, std::string(DRIVE_BYTES, '\0'), temporary.path(), "after fm");
        EXPECT_EQ(showJson(machine).at("drives").at(0).at("format").at("interleaves"),
                  (nlohmann::json::array({{{"interleave", 4}, {"tracks", 2460}}})));
        expectClean(machine);
        if (c.vpcSubformat == nullptr) {
            EXPECT_TRUE(fileBytes(file).substr(0, HDI_HEADER_BYTES) == header) << "the HDI header changed";
        }
    }
}

// Times one complete format, then repeats it on fresh copies and kills each at a random moment.
// After a kill the VHD must still be readable, every track must be in one of its permitted states,
// and a second run must complete the format.
TEST(AttachInPlace, AFormatKilledOnADynamicVhdLeavesEachTrackAsItWasOrAsItBecame) {
    const std::string qemuImg = hostProgram("qemu-img");
    if (qemuImg.empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHD";
    constexpr pc::DiskGeometry GEOMETRY{615, 4, 17};
    TemporaryDirectory temporary;
    const std::string data = driveData();
    const std::string raw = temporary.write("source.img", data);
    // This file is never attached itself: the timed run and each trial get a copy, so each starts
    // from the same state.
    const std::string original = temporary.path() + "/original.vhd";
    ASSERT_EQ(runProcess({qemuImg, "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=dynamic,force_size=on", raw, original},
                         temporary.path())
                  .exitStatus,
              0);
    const std::string keys = temporary.write("quit.keys", "F8\n");
    // The timed, the killed and the finishing runs all use this one command line, so the time
    // measured applies to the runs that are killed.
    const auto formatRun = [&](const std::string& machine) {
        return std::vector<std::string>{KORVEL_BINARY, "--headless", "--machine", machine, "--keys", keys, "--", "il", "4", "fm"};
    };
    // How long a whole run takes here, so that the kills fall inside one.
    double runSeconds = 0;
    {
        const std::string file = temporary.write("timed.vhd", fileBytes(original));
        ASSERT_EQ(tool({"attach", temporary.path() + "/timed", file, "--geometry", "615x4", "--interleave", "2"}, "/").exitStatus, 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(runProcess(formatRun(temporary.path() + "/timed"), temporary.path()).exitStatus, 0);
        // Wall time of the whole process, its start and exit included. A kill may therefore come
        // before the first track is written or after the last.
        runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::mt19937 random(17);
    unsigned cutShort = 0;
    for (unsigned trial = 0; trial < killTrials(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string file = temporary.write("disk" + std::to_string(trial) + ".vhd", fileBytes(original));
        const std::string machine = temporary.path() + "/m" + std::to_string(trial);
        // The old format is interleave 2 and the run writes interleave 4, so a track's record
        // alone shows whether its new format was recorded.
        ASSERT_EQ(tool({"attach", machine, file, "--geometry", "615x4", "--interleave", "2"}, "/").exitStatus, 0);
        const pid_t run = startProcess(formatRun(machine), temporary.path());
        // The delay is drawn evenly from 0 up to runSeconds: for a run of 2 s, anywhere in those 2
        // s. The seed repeats the sequence of draws, but the moment a kill lands still varies with
        // the speed of the machine.
        std::this_thread::sleep_for(std::chrono::duration<double>(std::uniform_real_distribution<double>(0, runSeconds)(random)));
        ::kill(run, SIGKILL);
        int status = 0;
        ::waitpid(run, &status, 0);
        // A run that ended before the kill stays a zombie until waitpid collects it, so the signal
        // cannot reach another process that took over its number. Such a run shows a normal exit
        // and is not counted.
        if (WIFSIGNALED(status)) ++cutShort;

        // Both readers read the whole file without an error, and the same bytes.
        const std::string read = temporary.path() + "/read.raw";
        // The conversion reads through the VHD's own structure, so a block table damaged by the
        // kill would show here. Its output is also the data the track checks below work on.
        const ProcessResult converted = runProcess({qemuImg, "convert", "-f", "vpc", "-O", "raw", file, read}, temporary.path());
        ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
        const std::string qemuData = fileBytes(read);
        fs::remove(read);
        std::string skip;
        // The two readers are compared with each other, since the contents expected depend on how
        // far the run came.
        if (const auto libvhdi = readWithLibvhdi(file, temporary.path(), skip)) {
            EXPECT_EQ(libvhdi->problem, "");
            EXPECT_TRUE(libvhdi->data == qemuData) << "libvhdi and qemu-img read different data";
        }
        // Comes before the next run, so check has to accept the directory just as the kill left
        // it.
        expectClean(machine);
        // Each track: its new format over zeros, or its old format over sectors each old or
        // zeros (its zeros may have gone out, whole or in part, before its format's record).
        {
            // The image lives only in this block and is closed before the next run opens the same
            // file.
            auto image = host::ImageFile::openAttached(file, machine + "/drive0-attached", GEOMETRY, host::ImageAccess::READ_ONLY);
            ASSERT_TRUE(image) << image.problem().text();
            const std::string zeros(pc::TRACK_BYTES, '\0');
            for (std::uint32_t track = 0; track < GEOMETRY.tracks(); ++track) {
                // Tracks are numbered head by head within a cylinder: track 10 is cylinder 10 / 4
                // = 2, head 10 % 4 = 2.
                const unsigned cylinder = track / 4, head = track % 4;
                const std::string bytes = qemuData.substr(track * pc::TRACK_BYTES, pc::TRACK_BYTES);
                const bool zeroed = bytes == zeros;
                bool sectorsOldOrZeros = true;
                // Judged sector by sector because a kill can fall in the middle of a track's
                // zeros, leaving some sectors cleared and others old. Where the old data is zeros
                // too, the two cannot be told apart and either passes.
                for (std::size_t at = 0; at < bytes.size(); at += 512) {
                    const std::string_view sector = std::string_view(bytes).substr(at, 512);
                    sectorsOldOrZeros = sectorsOldOrZeros && (sector == std::string_view(zeros).substr(0, 512) ||
                                                              sector == std::string_view(data).substr(track * pc::TRACK_BYTES + at, 512));
                }
                const pc::TrackFormat& format = (*image)->track(track);
                // The new record may exist only once the zeros are in place. The reverse, zeros
                // under the old record, is a permitted stage between the two writes and falls to
                // the other branch.
                if (format == pc::TrackFormat::interleaved(cylinder, head, 17, 4)) {
                    ASSERT_TRUE(zeroed) << "track " << track << " has its new format over data other than zeros";
                } else {
                    // Any record that is neither the complete interleave 4 nor the complete
                    // interleave 2 format fails here, such as a mixture of both.
                    ASSERT_EQ(format, pc::TrackFormat::interleaved(cylinder, head, 17, 2)) << "track " << track << " is torn";
                    ASSERT_TRUE(sectorsOldOrZeros) << "track " << track << " holds sectors neither old nor zeros";
                }
            }
        }
        // And the next run finishes the work.
        ASSERT_EQ(runProcess(formatRun(machine), temporary.path()).exitStatus, 0);
        // However far the killed run came, the complete one after it must leave zeros everywhere.
        expectReadersFind(file, true, std::string(DRIVE_BYTES, '\0'), temporary.path(), "after the next run");
        expectClean(machine);
        // Keeps the copies of the drive from piling up over the trials; the machine that names
        // this file is not used again.
        fs::remove(file);
    }
    // Guards against a test that passes without testing: if every run had ended before its kill,
    // the checks above would have seen only finished formats.
    EXPECT_GT(cutShort, 0u) << "no kill came during a run";
}

TEST(AttachInPlace, AFileAttachedToAMachineIsLockedAndDetachLeavesItAsItIs) {
    TemporaryDirectory temporary;
    TemporaryMachine existing;
    const std::string data = driveData();
    const std::string file = temporary.write("second.img", data);
    // The own image and the description are read before attach, to show after detach that both are
    // back to, or still at, the same bytes.
    const std::string own = fileBytes(existing.path() + "/drive0.img");
    const auto description = fileBytes(existing.path() + "/machine.txt");

    const ProcessResult attached = tool({"attach", existing.path(), file, "--drive", "1", "--geometry", "615x4"}, "/");
    ASSERT_EQ(attached.exitStatus, 0) << attached.standardError;
    // Neither the interleave nor the CMOS type was given: the interleave defaults to 1, and 615 x
    // 4 x 17 is reported as type 2.
    EXPECT_EQ(attached.standardOutput, existing.path() + ": drive 1 is " + file +
                                           " in place: 615 x 4 x 17, CMOS type 2, formatted at interleave 1, 0 defects\n");
    const ProcessResult shown = tool({"show", existing.path()}, "/");
    EXPECT_NE(shown.standardOutput.find("  image: " + file + " (raw image, attached; format state drive1-attached.format)\n"),
              std::string::npos)
        << shown.standardOutput;
    expectClean(existing.path());

    // Another program holding the file for writing keeps korvel and every verb off it.
    {
        // flock belongs to the open file and works on a read-only descriptor, so the test itself
        // can play the other program. Closing the descriptor ends the lock, which the runs after
        // this block need.
        const int held = ::open(file.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // Even show, which only reports, must refuse while the lock is held.
        expectRefused({"show", existing.path()}, "second.img: is in use by another program", "/");
        const KorvelRun refused = runKorvel({.machine = existing.path(), .keys = "F8"});
        EXPECT_NE(refused.exitStatus, 0);
        EXPECT_NE(refused.standardError.find("is in use by another program"), std::string::npos) << refused.standardError;
        ::close(held);
    }
    // A verify of drive 1 runs on it and writes nothing to it.
    const KorvelRun verified = runKorvel({.machine = existing.path(), .keys = "F8", .tail = {"dn", "1", "nt"}});
    EXPECT_EQ(verified.exitStatus, 0) << verified.standardError;

    const ProcessResult detached = tool({"detach", existing.path(), "--drive", "1"}, "/");
    ASSERT_EQ(detached.exitStatus, 0) << detached.standardError;
    // Covers everything since attach: the refused runs, the verify and the detach itself.
    EXPECT_TRUE(fileBytes(file) == data) << "the detached file changed";
    EXPECT_EQ(fileBytes(existing.path() + "/machine.txt"), description);
    EXPECT_TRUE(fileBytes(existing.path() + "/drive0.img") == own);
    // The drive's state files in the machine directory must go with it, or a drive 1 attached
    // later could meet the records of this one.
    for (const char* gone : {"drive1-attached.format", "drive1-attached.format-log", "drive1-imported-defects.txt",
                             "drive1-defects.txt", "drive1-label.txt"}) {
        EXPECT_FALSE(fs::exists(existing.path() + "/" + gone)) << gone;
    }
    expectClean(existing.path());
}

TEST(AttachInPlace, ReplacingAnAttachedDriveLeavesItsFileAndReplacingAnOwnDriveRemovesTheImage) {
    TemporaryDirectory temporary;
    TemporaryMachine existing;
    const std::string data = driveData();
    const std::string first = temporary.write("first.img", data);
    // The first 306 cylinders of the same data, 306 x 4 x 17 x 512 = 10653696 bytes. The size
    // differs from the first file's, so the replacement has to take over a new geometry too.
    const std::string second = temporary.write("second.img", data.substr(0, 306u * 4 * 17 * 512));
    // With no --drive the verb acts on drive 0, the one whose own image the machine already has.
    ASSERT_EQ(tool({"attach", existing.path(), first, "--geometry", "615x4"}, "/").exitStatus, 0);
    EXPECT_FALSE(fs::exists(existing.path() + "/drive0.img")) << "the own image it replaced is gone";
    // Another file over the attached one: the first stays the user's, untouched.
    ASSERT_EQ(tool({"attach", existing.path(), second, "--geometry", "306x4"}, "/").exitStatus, 0);
    EXPECT_TRUE(fileBytes(first) == data);
    EXPECT_EQ(showJson(existing.path()).at("drives").at(0).at("image"), second);
    // And an import over that: the attached file stays too, its format state goes.
    ASSERT_EQ(tool({"import", existing.path(), first, "--geometry", "615x4"}, "/").exitStatus, 0);
    EXPECT_TRUE(fs::exists(second));
    std::vector<std::string> formatStates;
    for (const auto& entry : fs::directory_iterator(existing.path())) {
        if (entry.path().string().ends_with(".format")) formatStates.push_back(entry.path().filename().string());
    }
    // The import's own format state is the only one left, so the state of the attached file it
    // replaced is gone. With one name expected, the unspecified order of the directory listing
    // does not matter.
    EXPECT_EQ(formatStates, std::vector<std::string>{"drive0.img.format"});
    expectClean(existing.path());
}

TEST(AttachInPlace, RefusalsNameTheProblemEndWithStatusTwoAndChangeNothing) {
    TemporaryDirectory temporary;
    TemporaryMachine existing;
    TemporaryMachine noDrives({"--drive0", "none"});
    const std::string raw = temporary.write("d.img", driveData());
    // The length 8 is given because the header contains zero bytes, at which a string built from
    // the bare literal would end.
    const std::string qcow2 = temporary.write("d.qcow2", std::string("QFI\xFB\x00\x00\x00\x03", 8) + std::string(DRIVE_BYTES, '\0'));
    // Of the right size for 615 x 4, so that the lock taken below is what attach has to object to.
    const std::string busy = temporary.write("busy.img", std::string(DRIVE_BYTES, '\0'));
    const std::string hdi = temporary.path() + "/d.hdi";
    ASSERT_EQ(tool({"export", existing.path(), hdi, "--as", "hdi"}, "/").exitStatus, 0);
    TemporaryMachine attached;
    ASSERT_EQ(tool({"attach", attached.path(), raw, "--drive", "1", "--geometry", "615x4"}, "/").exitStatus, 0);
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // No refused attach may create this directory; the snapshot of the temporary directory would
    // show it.
    const std::string fresh = temporary.path() + "/fresh";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The sizes are chosen with care. 615 x 6 needs more bytes than the file has, while 410 x 6
    // comes to 2460 tracks just as 615 x 4 does, so the size fits and only the HDI header can
    // contradict it.
    const Case cases[] = {
        {{"attach", fresh, raw}, "a raw image needs its geometry given (--geometry CxH)"},
        {{"attach", fresh, raw, "--geometry", "615x6"}, "holds 21411840 bytes of drive data, not the 615 x 6 x 17 x 512"},
        {{"attach", fresh, raw, "--geometry", "615x4x16"}, "an attached drive has 17 sectors per track"},
        {{"attach", fresh, qcow2}, "is a qcow2 image: convert it to raw or VHD first"},
        {{"attach", fresh, temporary.path() + "/none.img", "--geometry", "615x4"}, "none.img: cannot read"},
        {{"attach", fresh, temporary.path(), "--geometry", "615x4"}, "is a directory"},
        {{"attach", fresh, busy, "--geometry", "615x4"}, "busy.img: is in use by another program"},
        {{"attach", fresh, raw, "--geometry", "615x4", "--interleave", "17"}, "interleave 17 is out of range (1 to 16)"},
        {{"attach", fresh, hdi, "--geometry", "410x6"},
         "d.hdi: its HDI header gives the geometry 615 x 4 x 17, not the drive's 410 x 6 x 17 (attach it without --geometry)"},
        {{"attach", fresh, raw, "--geometry", "615x4", "--drive", "2"}, "drive 2 is out of range (0 or 1)"},
        {{"attach", fresh}, "attach needs the image file to attach"},
        {{"attach", fresh, existing.path() + "/drive0.img", "--geometry", "615x4"}, "is in a machine directory"},
        {{"attach", attached.path(), raw, "--geometry", "615x4"}, "d.img: is drive 1 of " + attached.path() + " already"},
        {{"attach", noDrives.path(), raw, "--geometry", "615x4", "--drive", "1"}, "a second drive needs a first one"},
        {{"attach", existing.path() + "/drive0.img", raw, "--geometry", "615x4"}, "is not a machine directory"},
        {{"detach", existing.path()}, "drive 0 is the machine's own image, not a file attached in place"},
        {{"detach", existing.path(), "--drive", "1"}, "has no drive 1"},
        {{"detach", attached.path(), "--drive", "0"}, "drive 0 is the machine's own image"},
        {{"detach", fresh}, "fresh: is not a machine directory"},
        {{"detach", existing.path(), "--all"}, "unknown option \"--all\" for detach"},
    };
    // The snapshots come after all the setup and before the first refusal, so any difference later
    // is the work of a refused command.
    const auto before = filesUnder(temporary.path());
    const auto existingBefore = filesUnder(existing.path());
    const auto attachedBefore = filesUnder(attached.path());
    const auto emptyBefore = filesUnder(noDrives.path());
    // All cases run before the directories are compared, so a difference names the path that
    // changed but not the case that changed it.
    for (const Case& c : cases) expectRefused(c.arguments, c.message.c_str(), temporary.path());
    EXPECT_EQ(filesUnder(temporary.path()), before);
    EXPECT_EQ(filesUnder(existing.path()), existingBefore);
    EXPECT_EQ(filesUnder(attached.path()), attachedBefore);
    EXPECT_EQ(filesUnder(noDrives.path()), emptyBefore);
    ::close(held);
}

}  // namespace
}  // namespace korvel
