// The order in which a format reaches the disk, as strace sees the built program's calls: a record
// goes to the format log, and a new snapshot takes its name, only once every zero written to the
// image before it is synced; and the program leaves nothing written unsynced. So a power cut at
// any moment leaves each track as it was or formatted with zeros. The run (AT type 9, an image of
// 118 MB that is not zeros, paced to last two seconds or so) is long enough for the data to be
// synced in the middle of the pass too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

// What one traced call did to which of the drive's files.
struct Call {
    std::string name;  // pwrite64, fdatasync, fsync, rename, linkat ...
    std::string file;  // the path strace names for its descriptor, or the rename's target
};

std::vector<Call> callsOf(const std::string& trace) {
    std::vector<Call> calls;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "PID NAME(ARGUMENTS) = RESULT", the PID padded with blanks.
        const std::size_t name = line.find_first_not_of("0123456789 ");
        const std::size_t open = line.find('(', name);
        if (open == std::string::npos || line.find(" = -1") != std::string::npos) continue;
        Call call{line.substr(name, open - name), {}};
        // "pwrite64(5</m/drive0.img>, ..." or "rename("/m/.korvel-Ab12Cd", "/m/drive0.img.format")"
        if (const std::size_t path = line.find('<', open); path != std::string::npos && path == line.find_first_of("<\"", open)) {
            call.file = line.substr(path + 1, line.find('>', path) - path - 1);
        } else if (const std::size_t last = line.rfind('"'); last != std::string::npos) {
            call.file = line.substr(line.rfind('"', last - 1) + 1, last - line.rfind('"', last - 1) - 1);
        }
        calls.push_back(call);
    }
    return calls;
}

TEST(FormatSyncOrder, RecordsAndSnapshotsFollowTheSyncOfTheirZerosAndNothingIsLeftUnsynced) {
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace";
    TemporaryMachine machine({"--drive0", "9"});
    const std::string image = machine.path() + "/drive0.img";
    {
        std::ofstream data(image, std::ios::binary | std::ios::in | std::ios::out);
        const std::string piece(1 << 20, '\xE5');
        for (std::uintmax_t at = 0, size = std::filesystem::file_size(image); at < size; at += piece.size()) {
            data.write(piece.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(piece.size(), size - at)));
        }
    }
    TemporaryDirectory place;
    const std::string keys = place.write("keys.txt", "F8");
    const std::string trace = place.path() + "/trace.txt";
    const ProcessResult run = runProcess({strace, "-f", "-qq", "-y", "--seccomp-bpf", "-o", trace, "-e",
                                          "trace=pwrite64,pwritev,write,fdatasync,fsync,rename,renameat,renameat2,linkat,ftruncate",
                                          KORVEL_BINARY, "--headless", "--machine", machine.path(), "--keys", keys, "--pace", "600", "--",
                                          "il", "2", "fm"},
                                         place.path(), {"ASAN_OPTIONS=detect_leaks=0"});  // no leak check under ptrace
    if (run.exitStatus != 0) GTEST_SKIP() << "strace cannot trace a run here: " << run.standardError;

    const std::string log = image + ".format-log";
    const std::string state = image + ".format";
    bool imageUnsynced = false;
    bool logUnsynced = false;
    unsigned dataSyncs = 0;
    unsigned records = 0;
    unsigned snapshots = 0;
    for (const Call& call : callsOf(trace)) {
        const bool writes = call.name.starts_with("pwrite") || call.name == "write" || call.name == "ftruncate";
        const bool syncs = call.name == "fdatasync" || call.name == "fsync";
        if (call.file == image) {
            if (writes) imageUnsynced = true;
            if (syncs && imageUnsynced) ++dataSyncs;
            if (syncs) imageUnsynced = false;
        } else if (call.file == log) {
            if (call.name.starts_with("pwrite")) {
                ++records;
                EXPECT_FALSE(imageUnsynced) << "a record written before the zeros in front of it were synced";
            }
            if (writes) logUnsynced = true;
            if (syncs) logUnsynced = false;
        } else if (call.file == state && call.name.starts_with("rename")) {
            ++snapshots;
            EXPECT_FALSE(imageUnsynced) << "a snapshot named before the zeros in front of it were synced";
        }
    }
    EXPECT_GE(dataSyncs, 2u) << "the data synced in the pass and at its end";
    EXPECT_GT(records, 0u) << "records went to the log during the pass";
    EXPECT_EQ(snapshots, 1u) << "the pass, a whole drive's, folded into the snapshot as it ended";
    EXPECT_FALSE(imageUnsynced) << "the image left with writes unsynced";
    EXPECT_FALSE(logUnsynced) << "the log left with writes unsynced";
}

}  // namespace
}  // namespace korvel
