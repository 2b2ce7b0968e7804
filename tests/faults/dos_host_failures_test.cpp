// Host failures under the emulated DOS, injected with strace into the built program at the call
// that matters: a directory that cannot be read, a read error while a file is copied into its
// replacement or while the drive log is read, a write error in the log's write-back, a failed
// sync, rename or permission change as a saved file is put in place. After each run the user
// file holds its old bytes (or, where only the directory's sync failed, the complete new ones),
// and the screen says the operation failed; no run ends by a signal.
//
// Each case runs twice from the same files: once traced, to find the call (the N-th of its kind
// on the file concerned) and the file's new content, then with the error injected at that call.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::string STRACE = "/usr/bin/strace";

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every regular file under the roots, with its bytes.
std::map<std::string, std::string> filesUnder(const std::vector<std::string>& roots) {
    std::map<std::string, std::string> files;
    for (const std::string& root : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) files[entry.path().string()] = contents(entry.path());
        }
    }
    return files;
}

// Puts the roots back as `files` held them: changed files rewritten, new ones removed.
void restore(const std::vector<std::string>& roots, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : filesUnder(roots)) {
        if (!files.contains(name)) fs::remove(name);
    }
    for (const auto& [name, bytes] : files) std::ofstream(name, std::ios::binary) << bytes;
}

enum class Left { OLD, NEW };

struct HostFailure {
    const char* name;
    std::vector<std::string> tail;
    std::string keys;       // its first SNAP shows the failure
    std::string call;       // the system call that fails
    std::string error;      // errno name
    std::string file;       // the user file concerned: {C}/NAME on drive C:, {B}/NAME on drive B:
    std::string onCall;     // what the trace line of the call holds ({C} and {B} as above)
    int occurrence;         // which of the calls holding it fails: 1 the first, -1 the last
    bool changesTheFile;    // the operation, left alone, changes the file
    Left left;
    unsigned row;
    unsigned column;
    std::string message;
};

void PrintTo(const HostFailure& c, std::ostream* out) { *out << c.name; }

std::string expand(std::string text, const std::string& driveC, const std::string& driveB) {
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{C}", driveC}, {"{B}", driveB}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size())) {
            text.replace(at, mark.size(), path);
        }
    }
    return text;
}

// A shell script that runs korvel under strace with `options`, so that the suite's own runner
// starts it like the binary. LeakSanitizer cannot work under ptrace: a sanitizer build runs
// without leak checks there.
std::string underStrace(const TemporaryDirectory& scratch, const std::string& name, const std::vector<std::string>& options) {
    std::string script = "#!/bin/sh\nASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec " + STRACE;
    for (const std::string& option : options) script += " '" + option + "'";
    script += " '" KORVEL_BINARY "' \"$@\"\n";
    const std::string path = scratch.write(name, script);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// The number N (counting every call of `call`, as strace's when=N does) of the chosen call whose
// trace line holds `onCall`; 0 when there is none.
unsigned callNumber(const std::string& trace, const std::string& call, const std::string& onCall, int occurrence) {
    std::ifstream lines(trace);
    std::vector<unsigned> matching;
    unsigned count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(call + "(", 0) != 0) continue;
        ++count;
        if (line.find(onCall) != std::string::npos) matching.push_back(count);
    }
    if (matching.empty()) return 0;
    if (occurrence < 0) return matching.back();
    return static_cast<std::size_t>(occurrence) <= matching.size() ? matching[static_cast<std::size_t>(occurrence) - 1] : 0;
}

class DosHostFailures : public ::testing::TestWithParam<HostFailure> {};

TEST_P(DosHostFailures, TheFileKeepsItsBytesAndTheScreenSaysTheOperationFailed) {
    const HostFailure& c = GetParam();
    if (::access(STRACE.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to make a host call fail";
    TemporaryDirectory scratch;
    const TemporaryMachine machine({"--drive0", "1"});
    const std::string driveC = scratch.path() + "/c";
    const std::string driveB = machine.path() + "/b";
    // The drive log (identification M0), one archive record, and KEEP.BTK with identification M.
    const KorvelRun setUp = runKorvel({.machine = machine.path(),
                                       .keys = "\"M0\" RET RET ALT-S F4 F4 \"keep\" RET F1 \"M\" RET \"S\" RET ESC F8",
                                       .tail = {"ea"},
                                       .workingDirectory = driveC});
    ASSERT_EQ(setUp.exitStatus, 0) << setUp.standardError;
    const std::vector<std::string> roots{driveC, driveB};
    const auto before = filesUnder(roots);
    const std::string file = expand(c.file, driveC, driveB);
    ASSERT_TRUE(before.contains(file)) << file;

    const std::string trace = scratch.path() + "/trace";
    const KorvelRun traced = runKorvelBinary(underStrace(scratch, "traced", {"-qq", "-y", "-o", trace, "-e", "trace=" + c.call}),
                                             {.machine = machine.path(), .keys = c.keys, .tail = c.tail, .workingDirectory = driveC});
    const std::string renewed = contents(file);
    if (c.changesTheFile) {
        ASSERT_NE(renewed, before.at(file)) << "the operation does not change " << file << ": " << traced.standardError;
    }
    const unsigned n = callNumber(trace, c.call, expand(c.onCall, driveC, driveB), c.occurrence);
    ASSERT_GT(n, 0u) << "no " << c.call << " call on " << c.onCall;
    restore(roots, before);

    const std::string inject = "inject=" + c.call + ":error=" + c.error + ":when=" + std::to_string(n);
    const KorvelRun run = runKorvelBinary(underStrace(scratch, "injected", {"-qq", "-o", "/dev/null", "-e", inject}),
                                          {.machine = machine.path(), .keys = c.keys, .tail = c.tail, .workingDirectory = driveC});
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    const std::string now = contents(file);
    EXPECT_TRUE(now == (c.left == Left::OLD ? before.at(file) : renewed))
        << file << " holds " << now.size() << " bytes, neither as expected";
    ASSERT_FALSE(run.screens.empty()) << run.screenError;
    EXPECT_EQ(run.screens[0].text(c.row, c.column, static_cast<unsigned>(c.message.size())), c.message)
        << run.screens[0].row(c.row);
}

// Keys that type a bad track into the list, so that a save or write-back has new bytes to write.
const std::string TYPE_A_TRACK = "F2 F1 \"1,7\" RET ESC ";
const std::string LOAD_KEEP = "RET F3 F4 \"keep\" RET F1 SNAP SPACE ESC F8";
const std::string SAVE_KEEP = "RET " + TYPE_A_TRACK + "F4 F4 \"keep\" RET F1 SNAP SPACE ESC F8";
const std::string QUIT_WITH_A_TRACK = TYPE_A_TRACK + "F8 SNAP SPACE";
const std::string ACCESS_ERROR = "DRIVE ACCESS ERROR";
const std::string ARCHIVE_ERROR = "ERROR WRITING TO DRIVE B.  CHECK DRIVE.";
const std::string LOG_ERROR = "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.";

INSTANTIATE_TEST_SUITE_P(
    , DosHostFailures,
    ::testing::Values(
        // Drive C:'s directory cannot be read as the loaded .BTK file is looked up: never "not
        // found", so never made anew over the file.
        HostFailure{"load_lookup_eio", {}, LOAD_KEEP, "openat",
                    "EIO", "{C}/KEEP.BTK", "\"{C}\"", -1, false, Left::OLD, 15, 20, ACCESS_ERROR},
        HostFailure{"load_lookup_emfile", {}, LOAD_KEEP, "openat",
                    "EMFILE", "{C}/KEEP.BTK", "\"{C}\"", -1, false, Left::OLD, 15, 20, ACCESS_ERROR},
        // A read error while a file is loaded is no empty file: the load fails, and says so.
        HostFailure{"load_read_eio", {}, LOAD_KEEP, "pread64", "EIO", "{C}/KEEP.BTK", "<{C}/KEEP.BTK>", 1, false, Left::OLD, 15,
                    20, ACCESS_ERROR},
        // The log cannot be read at start-up: it is not made anew, nor written over at the quit.
        HostFailure{"log_open_emfile", {"ea"}, "SNAP ESC " + TYPE_A_TRACK + "F8", "openat", "EMFILE", "{C}/LOG0.BTK",
                    "{C}/LOG0.BTK\"", 1, false, Left::OLD, 12, 15, LOG_ERROR},
        HostFailure{"log_read_eio", {"ea"}, "SNAP ESC " + TYPE_A_TRACK + "F8", "pread64", "EIO", "{C}/LOG0.BTK",
                    "<{C}/LOG0.BTK>", 1, false, Left::OLD, 12, 15, LOG_ERROR},
        // A read error while the old file is copied into its replacement is no end of the file.
        HostFailure{"save_copy_read_eio", {}, SAVE_KEEP, "pread64", "EIO", "{C}/KEEP.BTK", "<{C}/KEEP.BTK>", -1, true, Left::OLD,
                    15, 20, ACCESS_ERROR},
        HostFailure{"archive_copy_read_eio", {}, "RET ALT-S SNAP ESC F8", "pread64", "EIO", "{B}/ARCHV.BTK",
                    "<{B}/ARCHV.BTK>", -1, true, Left::OLD, 20, 15, ARCHIVE_ERROR},
        // The log's write-back: a failed write (of the copy, then of the new image) never zeroes it.
        HostFailure{"write_back_first_write_eio", {"ea"}, QUIT_WITH_A_TRACK, "pwrite64", "EIO", "{C}/LOG0.BTK", "<{C}/", 1, true,
                    Left::OLD, 15, 20, ACCESS_ERROR},
        HostFailure{"write_back_second_write_enospc", {"ea"}, QUIT_WITH_A_TRACK, "pwrite64", "ENOSPC", "{C}/LOG0.BTK", "<{C}/",
                    2, true, Left::OLD, 15, 20, "INSUFFICIENT STORAGE SPACE"},
        HostFailure{"write_back_lookup_eio", {"ea"}, QUIT_WITH_A_TRACK, "getdents64", "EIO", "{C}/LOG0.BTK", "<{C}>", -1, true,
                    Left::OLD, 15, 20, ACCESS_ERROR},
        HostFailure{"write_back_rename_eio", {"ea"}, QUIT_WITH_A_TRACK, "rename", "EIO", "{C}/LOG0.BTK", "{C}/LOG0.BTK\"", 1, true,
                    Left::OLD, 15, 20, ACCESS_ERROR},
        // The commit of a saved file: the close's failure reaches the screen.
        HostFailure{"save_fsync_eio", {}, SAVE_KEEP, "fsync", "EIO", "{C}/KEEP.BTK", "<{C}/", 1, true, Left::OLD, 15, 20, ACCESS_ERROR},
        HostFailure{"save_fchmod_eacces", {}, SAVE_KEEP, "fchmod", "EACCES", "{C}/KEEP.BTK", "<{C}/", 1, true, Left::OLD, 15, 20,
                    ACCESS_ERROR},
        HostFailure{"save_rename_eio", {}, SAVE_KEEP, "rename", "EIO", "{C}/KEEP.BTK", "{C}/KEEP.BTK\"", 1, true, Left::OLD, 15, 20,
                    ACCESS_ERROR},
        // The directory's sync after the rename: the new bytes are in place, but may not last.
        HostFailure{"save_directory_fsync_eio", {}, SAVE_KEEP, "fsync", "EIO", "{C}/KEEP.BTK", "<{C}>", 1, true, Left::NEW, 15, 20,
                    ACCESS_ERROR},
        HostFailure{"archive_fsync_eio", {}, "RET ALT-S SNAP ESC F8", "fsync", "EIO", "{B}/ARCHV.BTK", "<{B}/", 1, true, Left::OLD,
                    20, 15, ARCHIVE_ERROR}),
    [](const ::testing::TestParamInfo<HostFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
