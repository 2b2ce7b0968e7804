// The built program on a full file system (a small tmpfs, or ext4 on a loop device, that the test
// mounts, so it needs root): a format, SAVE, the drive log's creation and write-back and the
// archive each end with a message and exit status 1, or with the screen's own error text, never
// with a signal, and a surface test that needs no room runs to its end; and
// no file that was there before (image, format state, data files, log, archive) is shorter,
// changed or gone. Drive C: on a tmpfs mounted read-only: SAVE over a file is an access error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "support/korvel_process.h"
#include "support/small_file_system.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Every file under the roots but the fillers, with its bytes.
std::map<std::string, std::string> filesUnder(const std::vector<std::string>& roots) {
    std::map<std::string, std::string> files;
    for (const std::string& root : roots) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().filename() == "filler") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

struct ScreenText {
    unsigned row;
    unsigned column;
    std::string text;
};

enum class Trouble { FULL, READ_ONLY };

struct FullCase {
    const char* name;
    Trouble trouble;
    std::vector<std::string> tail;
    std::string keys;
    bool withoutLog;              // LOG0.BTK is deleted before the file system fills up
    int exitStatus;
    std::string message;          // in standard error, when the run ends with status 1
    std::vector<ScreenText> snap;  // the first SNAP's screen
};

void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

class FullFileSystem : public ::testing::TestWithParam<std::tuple<FileSystemKind, FullCase>> {};

TEST_P(FullFileSystem, EndsWithAMessageAndLeavesEveryFileAsItWas) {
    const auto& [kind, c] = GetParam();
    // The machine on one file system, drive C: on another.
    SmallFileSystem small(24 << 20, kind);
    SmallFileSystem data(4 << 20, kind);
    if (!small.mounted()) GTEST_SKIP() << small.skipReason();
    if (!data.mounted()) GTEST_SKIP() << data.skipReason();
    const std::string machine = small.path() + "/machine";
    const std::string driveC = data.path();
    const ProcessResult made = runProcess({KORVEL_MACHINE_BINARY, "init", machine, "--drive0", "1"}, small.path());
    ASSERT_EQ(made.exitStatus, 0) << made.standardError;
    // While there is room: the drive log (identification M0), one archive record, and KEEP.BTK,
    // KEEP.DPR and KEEP.ELG.
    const KorvelRun setUp = runKorvel({.machine = machine,
                                       .keys = "\"M0\" RET RET ALT-S F4 F4 \"keep\" RET F1 \"M\" RET \"S\" RET F2 F3 ESC F8",
                                       .tail = {"ea"},
                                       .workingDirectory = driveC});
    ASSERT_EQ(setUp.exitStatus, 0) << setUp.standardError;
    ASSERT_EQ(fs::file_size(driveC + "/LOG0.BTK"), 1000u);
    ASSERT_EQ(fs::file_size(machine + "/b/ARCHV.BTK"), 1000u);
    if (c.withoutLog) fs::remove(driveC + "/LOG0.BTK");
    const auto before = filesUnder({small.path(), driveC});
    if (c.trouble == Trouble::FULL) {
        small.fill();
        data.fill();
    } else {
        ASSERT_TRUE(data.makeReadOnly());
    }

    const KorvelRun run = runKorvel({.machine = machine, .keys = c.keys, .tail = c.tail, .workingDirectory = driveC});
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.standardError;
    if (!c.message.empty()) {
        EXPECT_NE(run.standardError.find(c.message), std::string::npos) << run.standardError;
    }
    if (!c.snap.empty()) {
        ASSERT_FALSE(run.screens.empty()) << run.screenError;
        for (const ScreenText& shown : c.snap) {
            EXPECT_EQ(run.screens[0].text(shown.row, shown.column, static_cast<unsigned>(shown.text.size())), shown.text)
                << run.screens[0].row(shown.row);
        }
    }
    if (c.trouble == Trouble::FULL) {
        small.release();
        data.release();
    }
    const auto after = filesUnder({small.path(), driveC});
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        ASSERT_NE(now, after.end()) << name << " is gone";
        EXPECT_TRUE(now->second == bytes) << name << " changed (" << bytes.size() << " bytes, now " << now->second.size() << ")";
    }
}

const ScreenText NO_STORAGE{15, 20, "INSUFFICIENT STORAGE SPACE"};
const ScreenText NO_ROOM_FOR_SAVE{15, 20, "INSUFFICENT DISK SPACE FOR SAVE."};
constexpr Trouble FULL = Trouble::FULL;

INSTANTIATE_TEST_SUITE_P(
    , FullFileSystem,
    ::testing::Combine(::testing::Values(FileSystemKind::TMPFS, FileSystemKind::EXT4), ::testing::Values(
        FullCase{"fm", FULL, {"fm"}, "F8", false, 1, "No space left on device", {}},
        // A surface test writes back what it reads, over the new image's holes their zeros: it needs
        // no room, and runs to its end.
        FullCase{"dt", FULL, {"dt"}, "F8", false, 0, "", {}},
        FullCase{"ft", FULL, {"ft"}, "F8", false, 1, "No space left on device", {}},
        FullCase{"save_over_existing_files", FULL, {}, "RET F4 F4 \"keep\" RET F1 SNAP SPACE F2 SPACE F3 SPACE ESC F8", false, 0, "",
                 {NO_STORAGE}},
        FullCase{"save_new_file", FULL, {}, "RET F4 F4 \"new\" RET F2 SNAP SPACE ESC F8", false, 0, "", {NO_ROOM_FOR_SAVE}},
        // A bad track typed in, then quit: the log's write-back finds no room and says so.
        FullCase{"drive_log_write_back", FULL, {"ea"}, "F2 F1 \"1,7\" RET ESC F8 SNAP SPACE", false, 0, "", {NO_STORAGE}},
        // The log's creation finds no room: the new log goes again, KEEP.BTK stays.
        FullCase{"drive_log_creation", FULL, {"lb", "keep", "ea"}, "RET RET SNAP SPACE F8", true, 0, "", {NO_STORAGE}},
        FullCase{"archive", FULL, {}, "RET ALT-S SNAP SPACE F8", false, 0, "", {{20, 15, "INSUFFICENT DISK SPACE FOR SAVE."}}},
        FullCase{"save_over_a_file_read_only", Trouble::READ_ONLY, {}, "RET F4 F4 \"keep\" RET F2 SNAP SPACE ESC F8", false, 0,
                 "", {{15, 20, "DRIVE ACCESS ERROR"}}})),
    [](const ::testing::TestParamInfo<std::tuple<FileSystemKind, FullCase>>& info) {
        return std::string(std::get<0>(info.param) == FileSystemKind::TMPFS ? "tmpfs_" : "ext4_") + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace korvel
