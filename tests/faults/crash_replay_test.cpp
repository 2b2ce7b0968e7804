// Crashes at every sync point of an operation, stronger than any one power cut: the operation runs
// once under strace, which records every write, truncation, rename, link, removal and sync it
// makes on the workspace's files (write_journal.h); then, for each sync point and the end, many
// crash states are built from the files before it: the synced changes, and a random subset of the
// others in any order, writes torn at 512-byte boundaries. In each: every file is as before or as
// the run left it; machine.txt is, and the files it names are those of its own generation (the
// machine directory's other files are the tool's work in progress); every track of the drive is
// as before or after, its format and data together.
// By default a few replays an operation; KORVEL_FAULT_FULL=1 runs 1,000. Each prints its figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "faults/drive_state.h"
#include "faults/fault_trials.h"
#include "faults/fault_workspace.h"
#include "faults/write_journal.h"
#include "support/file_tree.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string STRACE = "/usr/bin/strace";
constexpr pc::DiskGeometry TYPE_1{306, 4, 17};

struct CrashCase {
    const char* name;
    std::vector<std::string> tail;  // the program: its command tail and key script
    std::string keys;
    std::vector<std::string> tool;  // or korvel-machine's words, "@" the workspace
    bool formats;                   // the run changes the drive's tracks
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

// A temporary file of the program or the tool: it may be left by a crash and is nobody's data.
bool temporary(const std::string& name) {
    return name.starts_with(".korvel-") || name.find("/.korvel-") != std::string::npos || name.ends_with(".tmp") ||
           name.ends_with(".part");
}

// A file of the machine directory but its drives A: and B:: what machine.txt names counts, the
// rest is the tool's work in progress.
bool ofTheMachine(const std::string& name) {
    return name.starts_with("m/") && !name.starts_with("m/a/") && !name.starts_with("m/b/");
}

// machine.txt's "drive0.KEY = VALUE".
std::string machineValue(const std::string& description, const std::string& key) {
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
    }
    return {};
}

const std::string* fileIn(const FileTree& tree, const std::string& name) {
    const auto found = tree.find(name);
    return found == tree.end() ? nullptr : &found->second;
}

void writeFiles(const FileTree& files, const std::string& root) {
    fs::remove_all(root);
    for (const auto& [name, bytes] : files) {
        fs::create_directories((fs::path(root) / name).parent_path());
        std::ofstream(fs::path(root) / name, std::ios::binary) << bytes;
    }
}

class CrashReplay : public ::testing::TestWithParam<CrashCase> {
protected:
    void SetUp() override {
        if (::access(STRACE.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to record the writes";
        work_ = scratch_.path() + "/work";
        ASSERT_EQ(makeFaultWorkspace(work_, TYPE_1.cylinders, TYPE_1.heads), "");
        replayRoot_ = scratch_.path() + "/replay";
    }

    // The image files of the machine: its image, snapshot and log, by their names in the workspace.
    std::vector<std::string> imageFiles(const FileTree& tree) const {
        const std::string image = "m/" + machineValue(tree.at("m/machine.txt"), "drive0.image");
        return {image, image + ".format", image + ".format-log"};
    }

    std::optional<DriveState> drive(const FileTree& tree, std::string& problem) const {
        FileTree files;
        for (const std::string& name : imageFiles(tree)) {
            if (const std::string* bytes = fileIn(tree, name)) files[name] = *bytes;
        }
        writeFiles(files, replayRoot_ + "/drive");
        return readDrive(replayRoot_ + "/drive/" + imageFiles(tree)[0], TYPE_1, problem);
    }

    // Empty when a crash state keeps the promise, else what it broke.
    std::string judge(const FileTree& now) const {
        const CrashCase& c = GetParam();
        std::set<std::string> names;
        for (const FileTree* tree : {&before_, &after_, &now}) {
            for (const auto& [name, bytes] : *tree) names.insert(name);
        }
        for (const std::string& name : names) {
            if (temporary(name) || (ofTheMachine(name) && name != "m/machine.txt")) continue;
            const std::string* is = fileIn(now, name);
            const std::string* was = fileIn(before_, name);
            const std::string* becomes = fileIn(after_, name);
            const auto same = [](const std::string* a, const std::string* b) { return a == nullptr ? b == nullptr : b != nullptr && *a == *b; };
            if (!same(is, was) && !same(is, becomes)) {
                return name + " is neither as before nor as after (" + (is == nullptr ? "absent" : std::to_string(is->size()) + " bytes") + ")";
            }
        }
        // machine.txt names a whole image: the files it names are those of its own generation.
        const std::string* description = fileIn(now, "m/machine.txt");
        if (description == nullptr) return "machine.txt is gone";
        const FileTree& generation = *description == before_.at("m/machine.txt") ? before_ : after_;
        std::vector<std::string> named = imageFiles(now);
        named.push_back("m/" + machineValue(*description, "drive0.defects"));
        for (const std::string& name : named) {
            if (c.formats && name.find(".format") != std::string::npos) continue;
            const std::string* is = fileIn(now, name);
            const std::string* ought = fileIn(generation, name);
            if ((is == nullptr) != (ought == nullptr) || (is != nullptr && *is != *ought && !c.formats)) {
                return "machine.txt names " + name + ", which is not as its machine.txt had it";
            }
        }
        if (c.formats) {
            std::string problem;
            const auto drive = this->drive(now, problem);
            if (!drive) return "the drive does not open: " + problem;
            return tracksBeforeOrAfter(*beforeDrive_, *afterDrive_, *drive, TYPE_1);
        }
        return {};
    }

    TemporaryDirectory scratch_;
    std::string work_;
    std::string replayRoot_;
    FileTree before_;
    FileTree after_;
    std::optional<DriveState> beforeDrive_;
    std::optional<DriveState> afterDrive_;
};

TEST_P(CrashReplay, EveryCrashStateIsOldOrNew) {
    const CrashCase& c = GetParam();
    const std::string trace = scratch_.path() + "/trace.txt";
    before_ = readTree(work_);
    const std::vector<std::string> strace{STRACE, "-f", "-qq", "-y", "-o", trace, "-e", std::string("trace=") + TRACED_CALLS, "-e", "write=all"};
    std::string workingDirectory = work_;
    ProcessResult ran;
    if (!c.tool.empty()) {
        std::vector<std::string> command = strace;
        command.push_back(KORVEL_MACHINE_BINARY);
        for (std::string word : c.tool) {
            if (word.starts_with("@")) word = work_ + word.substr(1);
            command.push_back(word);
        }
        ran = runProcess(command, work_);
    } else {
        workingDirectory = work_ + "/c";
        ran = runKorvel({.machine = work_ + "/m", .keys = c.keys, .tail = c.tail, .workingDirectory = workingDirectory, .under = strace});
    }
    ASSERT_EQ(ran.exitStatus, 0) << ran.standardError;
    after_ = readTree(work_);
    std::string problem;
    if (c.formats) {
        beforeDrive_ = drive(before_, problem);
        ASSERT_TRUE(beforeDrive_) << problem;
        afterDrive_ = drive(after_, problem);
        ASSERT_TRUE(afterDrive_) << problem;
    }
    auto read = WriteJournal::read(trace, work_, workingDirectory, before_);
    ASSERT_TRUE(std::holds_alternative<WriteJournal>(read)) << std::get<std::string>(read);
    const WriteJournal& journal = std::get<WriteJournal>(read);
    const std::vector<std::size_t> points = journal.syncPoints();

    const unsigned replays = faultTrials(std::max<unsigned>(40, static_cast<unsigned>(points.size())), 1000);
    std::mt19937_64 random(std::random_device{}());
    unsigned failures = 0;
    for (unsigned k = 0; k < replays; ++k) {
        const std::size_t cut = points[k % points.size()];
        const FileTree crashed = journal.crashState(before_, cut, random);
        if (const std::string broken = judge(crashed); !broken.empty()) {
            if (++failures <= 5) ADD_FAILURE() << c.name << ", a crash before step " << cut << " of " << journal.steps() << ": " << broken;
        }
    }
    std::printf("%s: %u replays over %zu sync points (%zu steps), %u failures\n", c.name, replays, points.size(), journal.steps(), failures);
    EXPECT_EQ(failures, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , CrashReplay,
    ::testing::Values(CrashCase{"fm", {"il", "4", "fm"}, "F8", {}, true},
                      CrashCase{"ft", {"il", "5", "np", "1", "ft"}, "F8", {}, true},
                      CrashCase{"dt", {"dt"}, "F8", {}, true},
                      CrashCase{"save", {}, "RET F1 F6 \"7\" RET ESC F4 F4 \"keep\" RET F2 ESC F8", {}, false},
                      CrashCase{"drive_log_write_back", {"ea"}, "F2 F1 \"2,9\" RET ESC F8", {}, false},
                      CrashCase{"export", {}, "", {"export", "@/m", "@/out.img"}, false},
                      CrashCase{"import", {}, "", {"import", "@/m", "@/disk.img", "--geometry", "306x4", "--interleave", "2"}, false}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
