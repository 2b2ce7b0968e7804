// Machine directories: the default machine loads and runs on its image files, formats last across
// a reload, and a broken directory is reported with its file, line and problem, writing nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/host/machine_directory.h"
#include "platform/pc/clock.h"
#include "platform/pc/scripted_keys.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

std::string machinePath(const TemporaryDirectory& directory) { return directory.path() + "/machine"; }

// Members are destroyed in reverse order, so the machine goes before the clock, keys and directory
// its backends were made from. Keep it declared last.
struct Running {
    std::unique_ptr<host::MachineDirectory> directory;
    pc::ScriptedKeys keys;
    pc::ManualClock clock;
    std::unique_ptr<pc::Machine> machine;

    // A constructor cannot use ASSERT macros, which return from the function. Throwing instead
    // makes the test fail with the text of the problem.
    explicit Running(const std::string& path) {
        auto loaded = host::MachineDirectory::load(path);
        if (!loaded) throw std::runtime_error(loaded.problem().text());
        // The directory must be moved into its member before the next line, which takes both the
        // description and the backends from it.
        directory = std::move(*loaded);
        auto assembled = pc::Machine::assemble(directory->description(), directory->backends(keys, clock, {}));
        if (!assembled) throw std::runtime_error(assembled.problem().text());
        machine = std::move(*assembled);
    }
};

// Every file's bytes, to show that a load changed nothing.
std::map<std::string, std::string> contents(const std::string& directory) {
    // Directory iteration has no fixed order. Keying by path makes two snapshots of the same files
    // compare equal, and an added or removed file shows up as a differing key.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (!entry.is_regular_file()) continue;
        std::string bytes(entry.file_size(), '\0');
        std::ifstream(entry.path(), std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        files[entry.path().string()] = std::move(bytes);
    }
    return files;
}

// The first machine is destroyed at the end of its block, so whatever the second one knows about
// the formatted track must have come from the files.
TEST(MachineDirectory, TheDefaultMachineRunsOnItsFiles) {
    TemporaryDirectory temporary;
    {
        const auto made = host::createDefaultMachine(machinePath(temporary));
        ASSERT_TRUE(made) << made.problem().text();
    }
    // One pair of bytes for each of the 17 sectors: 80h, then the sector number counted from 1.
    // For s = 16 this fills bytes 32 and 33 with 80h and 11h.
    std::array<std::uint8_t, 34> badTable{};
    for (std::uint8_t s = 0; s < 17; ++s) badTable[2 * s] = 0x80, badTable[2 * s + 1] = static_cast<std::uint8_t>(s + 1);
    {
        Running running(machinePath(temporary));
        FixedDiskService& disk = running.machine->platform().disk;
        struct Case {
            std::uint16_t cylinder;
            std::uint8_t head;
            std::uint8_t status;
        };
        // These tracks and statuses must agree with the defects that createDefaultMachine gives
        // its drive. Cylinder 0 head 0 is the one expected to verify without error.
        for (const Case c : {Case{0, 0, 0x00}, Case{102, 1, 0x10}, Case{217, 0, 0x10}, Case{347, 3, 0x11},
                             Case{411, 2, 0x04}, Case{488, 0, 0x02}}) {
            // The head is widened to int for the message because a uint8_t would be streamed as a
            // character.
            EXPECT_EQ(disk.verifySectors(0x80, DiskAddress::of(c.cylinder, c.head), 17), c.status)
                << "cylinder " << c.cylinder << " head " << int{c.head};
        }
        // Cylinder 614 head 3 is the last track of a 615x4 drive. Formatting it succeeds even
        // though the table marks every sector, and the marks show only in the verify that follows.
        EXPECT_EQ(disk.formatTrack(0x80, DiskAddress::of(614, 3), 3, badTable), 0x00);
        EXPECT_EQ(disk.verifySectors(0x80, DiskAddress::of(614, 3), 17), 0x0A);
    }
    Running again(machinePath(temporary));
    EXPECT_EQ(again.machine->platform().disk.verifySectors(0x80, DiskAddress::of(614, 3), 17), 0x0A);
    // The neighbouring head still verifies, so the reloaded format state covers the one track and
    // not the whole cylinder.
    EXPECT_EQ(again.machine->platform().disk.verifySectors(0x80, DiskAddress::of(614, 2), 17), 0x00);
    ASSERT_NE(again.directory->dosDrive(0), nullptr);  // A:
    ASSERT_NE(again.directory->dosDrive(1), nullptr);  // B:
    EXPECT_EQ(again.directory->dosDrive(3), nullptr);  // no D:
}

TEST(MachineDirectory, AMachineOnlyLookedAtIsLeftAsItWas) {
    TemporaryDirectory temporary;
    const std::string dir = machinePath(temporary);
    {
        const auto made = host::createDefaultMachine(dir);
        ASSERT_TRUE(made) << made.problem().text();
    }
    // With the log gone before the snapshot, a load or verify that created it again would add a
    // file and fail the comparison.
    fs::remove(dir + "/drive0.img.format-log");
    const auto before = contents(dir);
    {
        // The block ends the machine before the second snapshot, so anything written while closing
        // down would be seen too.
        Running running(dir);
        EXPECT_EQ(running.machine->platform().disk.verifySectors(0x80, DiskAddress::of(1, 1), 17), 0x00);
    }
    EXPECT_EQ(contents(dir), before);
}

TEST(MachineDirectory, ProblemsNameTheFileLineAndProblemAndWriteNothing) {
    struct Case {
        const char* mistake;
        std::function<void(const std::string&)> damage;
        std::string file;  // relative to the machine directory
        // Lines count from 1, and 0 is used when the problem concerns the file as a whole. An
        // appended line reported as 24 means the default machine.txt has 23 lines, so changing
        // that file moves these numbers.
        unsigned line;
        const char* problem;
    };
    // The inner function captures copies of the name and text, because it runs in the loop below,
    // after the temporary strings passed here are gone.
    const auto append = [](const std::string& name, const std::string& text) {
        return [=](const std::string& dir) { std::ofstream(dir + "/" + name, std::ios::app) << text; };
    };
    const Case cases[] = {
        {"an unknown key", append("machine.txt", "drive0.colour = red\n"), "machine.txt", 24, "unknown key"},
        {"a timing key given twice", append("machine.txt", "drive0.head-switch = 1 ms\n"), "machine.txt", 24, "given twice"},
        {"a time without its unit", [](const std::string& dir) {
             std::ofstream(dir + "/machine.txt") << "drive0.geometry = 615x4\ndrive0.image = drive0.img\ndrive0.seek-settle = 15\n";
         }, "machine.txt", 3, "malformed seek-settle \"15\" (a time such as 10 ms"},
        {"a geometry beyond the AT", [](const std::string& dir) {
             std::ofstream(dir + "/machine.txt") << "drive0.geometry = 2048x4\ndrive0.image = drive0.img\n";
         }, "machine.txt", 1, "beyond the AT's"},
        {"an empty description", [](const std::string& dir) { std::ofstream(dir + "/machine.txt", std::ios::trunc); },
         "machine.txt", 0, "drive-c is missing"},
        {"a bad defect", append("drive0-defects.txt", "700 0 1 ecc\n"), "drive0-defects.txt", 8, "beyond the drive's 615"},
        {"a missing defect list", [](const std::string& dir) { fs::remove(dir + "/drive0-defects.txt"); },
         "drive0-defects.txt", 0, "cannot read"},
        {"a missing image", [](const std::string& dir) { fs::remove(dir + "/drive0.img"); }, "drive0.img", 0,
         "cannot open the drive image"},
        {"a short image", [](const std::string& dir) { fs::resize_file(dir + "/drive0.img", 8704); }, "drive0.img", 0,
         "shorter than the 21411840"},
        {"a missing format state", [](const std::string& dir) { fs::remove(dir + "/drive0.img.format"); },
         "drive0.img.format", 0, "format state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mistake);
        // Every case damages a newly made machine, so one mistake cannot hide or cause another.
        TemporaryDirectory temporary;
        const std::string dir = machinePath(temporary);
        {
            const auto made = host::createDefaultMachine(dir);
            ASSERT_TRUE(made) << made.problem().text();
        }
        c.damage(dir);
        // Taken after the damage, so the last check sees only what the refused load itself
        // changed.
        const auto before = contents(dir);
        const auto refused = host::MachineDirectory::load(dir);
        // This has to stop the test when a load succeeds, since there would then be no problem to
        // read below.
        ASSERT_FALSE(refused);
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, dir + "/" + c.file);
        EXPECT_EQ(problem.line, c.line) << problem.text();
        // A fragment is enough, which leaves the rest of the message free to change. The file is
        // compared as a full path under the machine directory.
        EXPECT_NE(problem.problem.find(c.problem), std::string::npos) << problem.text();
        EXPECT_EQ(contents(dir), before);
    }
}

}  // namespace
}  // namespace korvel
