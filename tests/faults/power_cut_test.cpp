// Power cuts during fm, ft, dt, a SAVE, the drive log's write-back, an export over a file and an
// import into the machine: the workspace lives on an ext4 on a loop device, and at spread moments
// of the operation (and after its end) the process is held while the loop device's backing file
// is copied: what the file system had sent to its disk, after a random part of the workspace's
// pages has gone there as the kernel's writeback might send them. The copy, checked by e2fsck
// and mounted, must keep what crash_check.h promises: every file old or new, machine.txt naming
// files of its own generation, every track as before or after, its format and data together,
// check clean and the readers of a VHD agreeing. fm, ft and dt also run on each container
// attached in place.
// Needs root and loop devices, else skips. Three cuts an operation by default; KORVEL_FAULT_FULL=1
// runs 20. Each operation prints its figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults/crash_check.h"
#include "faults/fault_trials.h"
#include "faults/fault_workspace.h"
#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"
#include "support/small_file_system.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr pc::DiskGeometry TYPE_1{306, 4, 17};


class PowerCut : public ::testing::TestWithParam<ContainerOperation> {};

TEST_P(PowerCut, TheDiskAtEachCutHoldsOldOrNew) {
    const WorkspaceOperation& operation = GetParam().operation;
    const DriveContainer& container = GetParam().container;
    if (container.vhd() && hostProgram("qemu-img").empty()) {
        GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHDs";
    }
    SmallFileSystem disk(80 << 20, FileSystemKind::EXT4);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    TemporaryDirectory scratch;
    const std::string original = scratch.path() + "/original";
    ASSERT_EQ(makeFaultWorkspace(original, TYPE_1.cylinders, TYPE_1.heads, container), "");
    const std::string work = disk.path() + "/work";
    const WorkspaceCommand command = operationCommand(operation, work, scratch.path() + "/keys.txt");
    const auto prepare = [&] {
        copyTree(original, work);
        ::sync();
    };

    // The run uncut: what it leaves, and how long it takes.
    prepare();
    const FileTree before = readTree(work);
    const auto started = Clock::now();
    int status = 0;
    ASSERT_GT(::waitpid(startProcess(command.arguments, command.workingDirectory), &status, 0), 0);
    const auto window = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string checkRoot = scratch.path() + "/check";
    fs::create_directories(checkRoot);
    const CrashCheck check(before, readTree(work), operation.formats, container, TYPE_1, checkRoot);
    ASSERT_EQ(check.problem(), "");
    if (!check.readerMissing().empty()) std::printf("not tried: %s\n", check.readerMissing().c_str());

    const unsigned cuts = faultTrials(3, 20);
    std::mt19937 random(std::random_device{}());
    unsigned afterTheEnd = 0;
    unsigned failures = 0;
    for (unsigned k = 0; k < cuts; ++k) {
        prepare();
        // Evenly over the run's time, the last cut just after its end.
        const auto moment = window * (k + 1) / cuts;
        const pid_t child = startProcess(command.arguments, command.workingDirectory);
        std::this_thread::sleep_for(moment);
        // Held where it stands (or ended already), while the disk is copied.
        ::kill(child, SIGSTOP);
        status = 0;
        ASSERT_GT(::waitpid(child, &status, WUNTRACED), 0);
        const bool held = WIFSTOPPED(status);
        disk.writeBackSome(work, random);
        std::string problem;
        const auto now = disk.filesAtPowerCut(work, scratch.path(), problem);
        if (held) {
            ::kill(child, SIGCONT);
            ::waitpid(child, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "cut " << k << ": status " << status;
        afterTheEnd += !held;
        ASSERT_TRUE(now) << problem;
        if (const std::string broken = check.judge(*now); !broken.empty()) {
            ++failures;
            ADD_FAILURE() << testName(GetParam()) << ", cut " << k << " at " << std::chrono::duration<double>(moment).count() << " s of "
                          << std::chrono::duration<double>(window).count() << " s: " << broken;
        }
    }
    std::printf("%s: %u cuts (%u after the run's end), %u failures\n", testName(GetParam()).c_str(), cuts, afterTheEnd, failures);
}

INSTANTIATE_TEST_SUITE_P(, PowerCut, ::testing::ValuesIn(cutOperationsOnEachContainer()),
                         [](const ::testing::TestParamInfo<ContainerOperation>& info) { return testName(info.param); });

}  // namespace
}  // namespace korvel
