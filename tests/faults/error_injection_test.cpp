// Host errors injected into every file operation of the built program and of korvel-machine:
// each operation runs once traced, to learn the calls it makes on its files, then again with EIO,
// ENOSPC, EMFILE or EACCES injected (strace -e inject) at the N-th call of one system call, for
// the calls on those files. After each run no process ended by a signal, every file is as before
// or as the undisturbed run leaves it, and a run that leaves anything but the undisturbed result
// says so: a failure text on the screen, or the tool's exit status and message. A run that says
// nothing must look to the user exactly like the undisturbed one. Hidden ".korvel-" temporaries
// are not the user's files: a failed clean-up may leave them. fm, ft and dt run on the machine's
// own image and on each container attached in place; after a failed one the drive is judged as
// after a crash (crash_check.h): every track as before or after, check clean, a VHD read the same
// by qemu-img and libvhdi.
// By default a spread of calls, one error each (for fm, ft and dt a third of it in a sanitizer
// build); KORVEL_FAULT_FULL=1 injects every error at every call (for fm, ft and dt at 32 calls of
// each kind, spread from the first to the last). Each operation prints its figures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "faults/crash_check.h"
#include "faults/fault_trials.h"
#include "faults/fault_workspace.h"
#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string STRACE = "/usr/bin/strace";
const std::vector<std::string> CALLS = {"open",    "openat",    "read",  "pread64", "write",     "pwrite64",
                                        "fsync",   "fdatasync", "rename", "renameat", "renameat2", "ftruncate",
                                        "link",    "linkat",    "close", "getdents64", "fchmod"};
// LeakSanitizer cannot work under ptrace, and ends a sanitizer build's run with status 1 there.
const char* const UNDER_PTRACE = "ASAN_OPTIONS=detect_leaks=0";
const std::vector<std::string> ERRORS = {"EIO", "ENOSPC", "EMFILE", "EACCES"};
// A small drive for the operations on files; AT type 1 (the smallest) for the runs on the drive.
constexpr pc::DiskGeometry SMALL{20, 2, 17};
constexpr pc::DiskGeometry TYPE_1{306, 4, 17};
// The calls of a kind a run on the drive has injected in the full mode, first to last.
constexpr std::size_t FULL_SPREAD = 32;

// What the program shows when a file operation fails.
const char* const FAILURE_TEXTS[] = {"DRIVE ACCESS ERROR",         "INSUFFICIENT STORAGE SPACE",
                                     "INSUFFICENT DISK SPACE FOR SAVE.", "UNABLE TO CREATE FILE.",
                                     "ERROR WRITING TO DRIVE B.",  " NOT FOUND"};

// One file operation, on the workspace of fault_workspace.h.
struct Operation {
    std::string name;
    std::vector<std::string> removed;                         // files of the workspace taken away first
    std::vector<std::pair<std::string, std::string>> placed;  // files (name, bytes) put there first
    std::vector<std::string> tail;                            // the program: its command tail ...
    std::string keys;                                         // ... and key script
    std::vector<std::string> tool;                            // or korvel-machine's words, "@" the workspace
    std::vector<std::string> watched;                         // where the calls are injected ("" everywhere)
    bool formats = false;                                     // the run changes the drive's tracks
    DriveContainer container = OWN_IMAGE;                     // where the drive keeps its data
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

std::string replaced(std::string word, const std::string& at) {
    if (const auto mark = word.find('@'); mark != std::string::npos) word.replace(mark, 1, at);
    return word;
}

struct Outcome {
    ProcessResult process;
    std::vector<host::ScreenRecord> screens;
    std::string screenError;
};

// One line of a trace: "PID NAME(ARGUMENTS) = RESULT".
struct TracedCall {
    std::string name;
    std::string line;
};

std::vector<TracedCall> readTrace(const std::string& path) {
    std::vector<TracedCall> calls;
    std::ifstream lines(path);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("resumed>") != std::string::npos) continue;
        const std::size_t name = line.find_first_not_of("0123456789 ");
        const std::size_t open = line.find('(', name);
        if (name == std::string::npos || open == std::string::npos) continue;
        calls.push_back({line.substr(name, open - name), line});
    }
    return calls;
}

// A call on a file under one of the directories: its path, in the arguments or (strace -y) beside
// a descriptor, starts with the directory's. A call on a descriptor is judged by that alone, not by
// the bytes it moves.
bool onWatchedFiles(const TracedCall& call, const std::vector<std::string>& directories) {
    const bool byPath = call.name.starts_with("open") || call.name.starts_with("rename") || call.name.starts_with("link");
    const std::size_t open = call.line.find('(');
    const std::string looked = byPath ? call.line : call.line.substr(0, call.line.find_first_of(",)", open));
    for (const std::string& directory : directories) {
        for (std::size_t at = looked.find(directory); at != std::string::npos; at = looked.find(directory, at + 1)) {
            const char next = at + directory.size() < looked.size() ? looked[at + directory.size()] : '\0';
            if (next == '/' || next == '>' || next == '"') return true;
        }
    }
    return false;
}

// A close of a directory's descriptor. An injected error skips the call, which leaves the
// descriptor open, as no kernel does (close frees it whatever it answers); a directory the run
// holds locked through it would then block the run's own next lock of it.
bool closesADirectory(const TracedCall& call) {
    if (call.name != "close") return false;
    const std::size_t open = call.line.find('<');
    const std::size_t close = call.line.find('>', open);
    return open != std::string::npos && close != std::string::npos &&
           fs::is_directory(call.line.substr(open + 1, close - open - 1));
}

// The files of the workspace but the hidden temporaries the program and the tool name ".korvel-...",
// which a failed clean-up may leave and their next start removes.
FileTree userFiles(const std::string& root) {
    FileTree files = readTree(root);
    std::erase_if(files, [](const auto& file) {
        return file.first.starts_with(".korvel-") || file.first.find("/.korvel-") != std::string::npos;
    });
    return files;
}

class ErrorInjection : public ::testing::TestWithParam<Operation> {
protected:
    void SetUp() override {
        if (::access(STRACE.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to inject errors";
        if (GetParam().container.vhd() && hostProgram("qemu-img").empty()) {
            GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it makes and reads the VHDs";
        }
        work_ = scratch_.path() + "/work";
        original_ = scratch_.path() + "/original";
        geometry_ = GetParam().formats ? TYPE_1 : SMALL;
        ASSERT_EQ(makeFaultWorkspace(original_, geometry_.cylinders, geometry_.heads, GetParam().container), "");
        for (const std::string& name : GetParam().removed) fs::remove(original_ + "/" + name);
        for (const auto& [name, bytes] : GetParam().placed) {
            std::ofstream(original_ + "/" + name, std::ios::binary) << bytes;
        }
        for (const std::string& directory : GetParam().watched) watched_.push_back(work_ + (directory.empty() ? "" : "/" + directory));
    }

    Outcome run(const std::vector<std::string>& strace) const {
        const Operation& operation = GetParam();
        Outcome outcome;
        if (!operation.tool.empty()) {
            std::vector<std::string> command = strace;
            command.push_back(KORVEL_MACHINE_BINARY);
            for (const std::string& word : operation.tool) command.push_back(replaced(word, work_));
            outcome.process = runProcess(command, work_, {UNDER_PTRACE});
            return outcome;
        }
        KorvelRun ran = runKorvel({.machine = work_ + "/m",
                                   .keys = operation.keys,
                                   .tail = operation.tail,
                                   .workingDirectory = work_ + "/c",
                                   .environment = {UNDER_PTRACE},
                                   .under = strace});
        outcome.screens = std::move(ran.screens);
        outcome.screenError = std::move(ran.screenError);
        outcome.process = std::move(ran);
        return outcome;
    }

    bool failureShown(const Outcome& outcome) const {
        const ProcessResult& process = outcome.process;
        if (process.exitStatus != 0 && process.exitStatus != 3 && !process.standardError.empty()) return true;
        for (const host::ScreenRecord& screen : outcome.screens) {
            for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
                const std::string text = screen.row(row);
                for (const char* failure : FAILURE_TEXTS) {
                    if (text.find(failure) != std::string::npos) return true;
                }
            }
        }
        return false;
    }

    // Empty when the run after an injected error kept its promise, else what it broke.
    std::string judge(const Outcome& outcome) const {
        const ProcessResult& process = outcome.process;
        if (process.signal != 0) return std::string("ended by signal ") + strsignal(process.signal);
        if (process.exitStatus < 0) return "did not end: " + process.standardError;
        const FileTree now = userFiles(work_);
        if (!failureShown(outcome)) {
            if (now != clean_) return "no failure shown, but the files differ from the undisturbed run's: " + differences(now, clean_);
            if (process.exitStatus != cleanRun_.process.exitStatus) {
                return "no failure shown, but exit status " + std::to_string(process.exitStatus) + ": " + process.standardError;
            }
            if (process.standardOutput != cleanRun_.process.standardOutput) return "no failure shown, but the output \"" + process.standardOutput + "\" where the undisturbed run's is \"" + cleanRun_.process.standardOutput + "\"";
            if (outcome.screens != cleanRun_.screens) {
                for (std::size_t k = 0; k < std::min(outcome.screens.size(), cleanRun_.screens.size()); ++k) {
                    for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
                        if (outcome.screens[k].row(row) != cleanRun_.screens[k].row(row)) {
                            return "no failure shown, but screen " + std::to_string(k) + " row " + std::to_string(row) +
                                   " shows \"" + outcome.screens[k].row(row) + "\" where the undisturbed run shows \"" +
                                   cleanRun_.screens[k].row(row) + "\"";
                        }
                    }
                }
                return "no failure shown, but " + std::to_string(outcome.screens.size()) + " screens recorded, not " +
                       std::to_string(cleanRun_.screens.size());
            }
            return {};
        }
        if (driveCheck_) return driveCheck_->judge(now);
        if (const auto broken = neitherBeforeNorAfter(before_, clean_, now)) return *broken;
        return {};
    }

    TemporaryDirectory scratch_;
    std::string work_;
    std::string original_;
    std::vector<std::string> watched_;
    FileTree before_;
    FileTree clean_;
    Outcome cleanRun_;
    pc::DiskGeometry geometry_;
    std::optional<CrashCheck> driveCheck_;  // for a run that formats
};

TEST_P(ErrorInjection, LeavesEachFileOldOrNewAndSaysSoWhenNotNew) {
    const Operation& operation = GetParam();
    const std::string trace = scratch_.path() + "/trace.txt";
    std::string traced;
    for (const std::string& call : CALLS) traced += (traced.empty() ? "" : ",") + call;

    copyTree(original_, work_);
    before_ = userFiles(work_);
    cleanRun_ = run({STRACE, "-f", "-qq", "-y", "-o", trace, "-e", "trace=" + traced});
    ASSERT_EQ(cleanRun_.process.signal, 0);
    ASSERT_EQ(cleanRun_.process.exitStatus, 0) << cleanRun_.process.standardError;
    ASSERT_EQ(cleanRun_.screenError, "");
    clean_ = userFiles(work_);
    if (operation.formats) {
        fs::create_directories(scratch_.path() + "/check");
        driveCheck_.emplace(before_, clean_, true, operation.container, geometry_, scratch_.path() + "/check");
        ASSERT_EQ(driveCheck_->problem(), "");
    }

    // Each call on the operation's files, as the system call's ordinal number in the run.
    std::map<std::string, std::vector<unsigned>> targets;
    std::map<std::string, unsigned> seen;
    for (const TracedCall& call : readTrace(trace)) {
        const unsigned nth = ++seen[call.name];
        if (onWatchedFiles(call, watched_) && !closesADirectory(call)) targets[call.name].push_back(nth);
    }
    ASSERT_FALSE(targets.empty()) << "no call on the operation's files was traced";

    struct Trial {
        std::string call;
        unsigned nth;
        std::string error;
    };
    std::vector<Trial> trials;
    unsigned rotation = 0;
    for (const auto& [call, ordinals] : targets) {
        if (fullFaultTrials()) {
            // A run on the drive reads and writes each track: a spread of its thousands of calls.
            const std::size_t taken = operation.formats ? std::min(ordinals.size(), FULL_SPREAD) : ordinals.size();
            for (std::size_t k = 0; k < taken; ++k) {
                const unsigned nth = ordinals[taken < 2 ? 0 : k * (ordinals.size() - 1) / (taken - 1)];
                for (const std::string& error : ERRORS) trials.push_back({call, nth, error});
            }
            continue;
        }
        // The first, a middle and the last call, each with the next error in turn (a run on the
        // drive, its middle call only in the light mode).
        std::vector<unsigned> spread{ordinals.front(), ordinals[ordinals.size() / 2], ordinals.back()};
        if (operation.formats && lightFaultTrials()) spread = {ordinals[ordinals.size() / 2]};
        spread.erase(std::unique(spread.begin(), spread.end()), spread.end());
        for (const unsigned nth : spread) trials.push_back({call, nth, ERRORS[rotation++ % ERRORS.size()]});
    }

    unsigned failures = 0;
    for (const Trial& trial : trials) {
        copyTree(original_, work_);
        const std::string injected = trial.call + ":error=" + trial.error + ":when=" + std::to_string(trial.nth);
        const Outcome outcome = run({STRACE, "-f", "-qq", "-y", "-o", trace, "-e", "trace=" + trial.call, "-e", "inject=" + injected});
        std::string problem;
        bool hit = false;
        std::string injectedCall;
        for (const TracedCall& call : readTrace(trace)) {
            if (call.line.find("(INJECTED)") == std::string::npos) continue;
            hit = onWatchedFiles(call, watched_);
            injectedCall = call.line.substr(call.line.find(call.name));
        }
        problem = hit ? judge(outcome) : "the injected call was not one on the operation's files (the run's calls changed)";
        if (!problem.empty()) {
            ++failures;
            std::string shown;
            if (!outcome.screens.empty()) {
                for (unsigned row = 0; row < pc::TEXT_ROWS; ++row) {
                    const std::string text = outcome.screens.back().row(row);
                    if (text.find_first_not_of(' ') != std::string::npos) shown += "\n  | " + text;
                }
            }
            ADD_FAILURE() << operation.name << ", " << injected << ": " << problem << "\n  the call: " << injectedCall << (shown.empty() ? "" : "\n  the last screen:" + shown);
        }
    }
    std::printf("%s: %zu runs (%zu calls on its files of %zu kinds), %u failures\n", operation.name.c_str(), trials.size(),
                [&] {
                    std::size_t calls = 0;
                    for (const auto& [call, ordinals] : targets) calls += ordinals.size();
                    return calls;
                }(),
                targets.size(), failures);
}

// Where a step may fail and wait for a key, a script records that screen (SNAP) and gives it a key
// that changes nothing on the undisturbed path (SPACE at the main menu, F2 in a text field), so
// that a run whose step failed once and was tried again ends as the undisturbed run does.
const std::vector<std::string> PROGRAM_FILES = {"c", "m/b"};
const std::vector<std::string> EVERY_FILE = {""};

std::vector<Operation> operations() {
    std::vector<Operation> all{
        Operation{"save_btk_over_a_file", {}, {}, {}, "RET F2 F1 \"2,9\" RET ESC F4 F4 \"keep\" RET F1 SNAP SPACE ESC F8", {}, PROGRAM_FILES},
        Operation{"save_btk_new_file", {"c/KEEP.BTK"}, {}, {}, "RET F4 F4 \"keep\" RET F1 SNAP F2 F1 \"MN\" RET \"SN\" RET SNAP SPACE ESC F8", {},
                  PROGRAM_FILES},
        Operation{"save_dpr_over_a_file", {}, {}, {}, "RET F1 F6 \"7\" RET ESC F4 F4 \"keep\" RET F2 SNAP SPACE ESC F8", {}, PROGRAM_FILES},
        Operation{"save_dpr_new_file", {"c/KEEP.DPR"}, {}, {}, "RET F4 F4 \"keep\" RET F2 SNAP SPACE ESC F8", {}, PROGRAM_FILES},
        Operation{"save_elg_over_a_file", {}, {{"c/KEEP.ELG", std::string(900, 'E')}}, {}, "RET F4 F4 \"keep\" RET F3 SNAP SPACE ESC F8",
                  {}, PROGRAM_FILES},
        Operation{"load_btk", {}, {}, {}, "RET F3 F4 \"keep\" RET F1 SNAP SPACE ESC F2 SNAP ESC F8", {}, PROGRAM_FILES},
        Operation{"load_dpr", {}, {}, {}, "RET F3 F4 \"keep\" RET F2 SNAP SPACE ESC F1 SNAP ESC F8", {}, PROGRAM_FILES},
        Operation{"load_elg", {}, {}, {}, "RET F3 F4 \"keep\" RET F3 SNAP SPACE ESC F8", {}, PROGRAM_FILES},
        Operation{"drive_log_creation", {"c/LOG0.BTK"}, {}, {"ea"}, "SNAP F2 \"MC\" RET \"SC\" RET SNAP F2 SNAP ESC F8", {}, PROGRAM_FILES},
        Operation{"log_read_at_start", {}, {}, {"ea"}, "SNAP SPACE F2 SNAP ESC F8 SNAP SPACE", {}, PROGRAM_FILES},
        Operation{"drive_log_write_back", {}, {}, {"ea"}, "SNAP SPACE F2 F1 \"2,9\" RET ESC F8 SNAP SPACE", {}, PROGRAM_FILES},
        Operation{"archive", {}, {}, {}, "RET ALT-S SNAP SPACE F8", {}, PROGRAM_FILES},
        Operation{"tool_init", {}, {}, {}, "", {"init", "@/new", "--drive0", "20x2"}, EVERY_FILE},
        Operation{"tool_import", {}, {}, {}, "", {"import", "@/m", "@/disk.img", "--geometry", "20x2", "--interleave", "2"}, EVERY_FILE},
        Operation{"tool_export", {}, {}, {}, "", {"export", "@/m", "@/out.img"}, EVERY_FILE},
        Operation{"tool_map", {}, {}, {}, "", {"map", "@/m", "@/map.svg"}, EVERY_FILE}};
    // The runs that change the drive's tracks, on its own image and on each container attached in
    // place.
    std::vector<DriveContainer> containers{OWN_IMAGE};
    containers.insert(containers.end(), ATTACHED_CONTAINERS.begin(), ATTACHED_CONTAINERS.end());
    for (const DriveContainer& container : containers) {
        for (const WorkspaceOperation& run : CUT_OPERATIONS) {
            if (run.formats) all.push_back({testName({run, container}), {}, {}, run.tail, run.keys, {}, EVERY_FILE, true, container});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(, ErrorInjection, ::testing::ValuesIn(operations()),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel
