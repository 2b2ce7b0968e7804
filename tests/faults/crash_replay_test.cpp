// Crashes at every sync point of an operation, stronger than any one power cut: the operation runs
// once under strace, which records every write, truncation, rename, link, removal and sync it
// makes on the workspace's files (write_journal.h); then, for each sync point and the end, many
// crash states are built from the files before it: the synced changes, and a random subset of the
// others in any order, writes torn at 512-byte boundaries. Each must keep what crash_check.h
// promises: every file old or new, machine.txt naming files of its own generation, every track
// as before or after, its format and data together, check clean and the readers of a VHD agreeing.
// fm, ft and dt run on the machine's own image and on each container attached in place, the
// others on the machine's own image.
// By default a few replays an operation; KORVEL_FAULT_FULL=1 runs 1,000. Each prints its figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "faults/crash_check.h"
#include "faults/fault_trials.h"
#include "faults/fault_workspace.h"
#include "faults/write_journal.h"
#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string STRACE = "/usr/bin/strace";
constexpr pc::DiskGeometry TYPE_1{306, 4, 17};

class CrashReplay : public ::testing::TestWithParam<ContainerOperation> {
protected:
    void SetUp() override {
        if (::access(STRACE.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to record the writes";
        if (GetParam().container.vhd() && hostProgram("qemu-img").empty()) {
            GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHDs";
        }
        work_ = scratch_.path() + "/work";
        ASSERT_EQ(makeFaultWorkspace(work_, TYPE_1.cylinders, TYPE_1.heads, GetParam().container), "");
        replayRoot_ = scratch_.path() + "/replay";
    }

    TemporaryDirectory scratch_;
    std::string work_;
    std::string replayRoot_;
};

TEST_P(CrashReplay, EveryCrashStateIsOldOrNew) {
    const WorkspaceOperation& c = GetParam().operation;
    const std::string trace = scratch_.path() + "/trace.txt";
    const FileTree before = readTree(work_);
    const std::vector<std::string> strace{STRACE, "-f", "-qq", "-y", "-o", trace, "-e", std::string("trace=") + TRACED_CALLS, "-e", "write=all"};
    WorkspaceCommand command = operationCommand(c, work_, scratch_.path() + "/keys.txt");
    command.arguments.insert(command.arguments.begin(), strace.begin(), strace.end());
    // LeakSanitizer cannot work under ptrace, and ends a sanitizer build's run with status 1 there.
    const ProcessResult ran = runProcess(command.arguments, command.workingDirectory, {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(ran.exitStatus, 0) << ran.standardError;
    fs::create_directories(replayRoot_);
    const CrashCheck check(before, readTree(work_), c.formats, GetParam().container, TYPE_1, replayRoot_);
    ASSERT_EQ(check.problem(), "");
    if (!check.readerMissing().empty()) std::printf("not tried: %s\n", check.readerMissing().c_str());
    auto read = WriteJournal::read(trace, work_, command.workingDirectory, before);
    ASSERT_TRUE(std::holds_alternative<WriteJournal>(read)) << std::get<std::string>(read);
    const WriteJournal& journal = std::get<WriteJournal>(read);
    const std::vector<std::size_t> points = journal.syncPoints();

    const unsigned replays = faultTrials(std::max<unsigned>(40, static_cast<unsigned>(points.size())), 1000);
    std::mt19937_64 random(std::random_device{}());
    unsigned failures = 0;
    std::map<std::size_t, std::string> verdicts;
    for (unsigned k = 0; k < replays; ++k) {
        const std::size_t cut = points[k % points.size()];
        const FileTree crashed = journal.crashState(before, cut, random);
        // A state met before (every crash before the first sync, say) has its verdict already.
        std::size_t digest = 0;
        for (const auto& [name, bytes] : crashed) digest = digest * 31 + std::hash<std::string>{}(name + '\0' + bytes);
        const auto known = verdicts.find(digest);
        const std::string broken = known != verdicts.end() ? known->second : verdicts[digest] = check.judge(crashed);
        if (!broken.empty()) {
            if (++failures <= 5) ADD_FAILURE() << testName(GetParam()) << ", a crash before step " << cut << " of " << journal.steps() << ": " << broken;
        }
    }
    std::printf("%s: %u replays over %zu sync points (%zu steps), %u failures\n", testName(GetParam()).c_str(), replays, points.size(), journal.steps(), failures);
    EXPECT_EQ(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(, CrashReplay, ::testing::ValuesIn(cutOperationsOnEachContainer()),
                         [](const ::testing::TestParamInfo<ContainerOperation>& info) { return testName(info.param); });

}  // namespace
}  // namespace korvel
