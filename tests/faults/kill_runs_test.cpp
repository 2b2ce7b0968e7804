// Kills at random moments of fm, dt and ft runs of the built program, with SIGKILL, SIGTERM and
// SIGHUP (the last two first have the work owed written), and kills inside the rewrite of the
// format-state snapshot; on the machine's own raw image and on a fixed VHD, a dynamic VHD (one
// with every block allocated, and one of a single block, which stays so) and an HDI attached in
// place, each run starting from random data. After each: korvel-machine show reads the machine and check finds it clean; qemu-img
// and libvhdi read a VHD without an error and find the same data; every track's format and data
// are as before the run or as the run leaves them (never torn, never lost; a track the run's test
// flags bad may also be as its format pass laid it down); and the next run formats and verifies
// cleanly and finds exactly the drive's defects.
// The environment's KORVEL_FAULT_TRIALS sets the kills per case (by default 100 on the own image,
// or 20 in a sanitizer build, and a dozen on an attached file, whose readers take their time);
// each case prints its figures.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "faults/drive_state.h"
#include "faults/fault_trials.h"
#include "platform/host/image_file.h"
#include "platform/host/screen_record.h"
#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"
#include "support/tmux_session.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;
using host::ImageFile;

const char* const DEFECTS = "5 1 7 ecc\n60 3 * idnf\n100 2 12 amnf\n";
// The verify's results screen for those defects: head and cylinder of each, in the list's order.
const char* const ERROR_ROWS[] = {"1  5  ", "3  60 ", "2  100"};
// A run that neither the kill runs nor this file's other runs use: interleave 2, every track good.
const std::vector<std::string> RECOVERY_TAIL = {"il", "2", "fm"};
const char* const RECOVERY_KEYS = "F5 F1 F6 SNAP ESC F8";
constexpr std::size_t HDI_HEADER_BYTES = 4096;

enum class Moment { RANDOM, SNAPSHOT_REWRITE };

// The drives: AT type 1 (1224 tracks) for speed, and type 4 (7520 tracks), whose larger snapshot
// takes its rewrite long enough for many kills to land in it. On both, a run's first format pass
// changes every track (the next ones change none) and its end folds the long log into the snapshot.
struct Drive {
    const char* type;
    pc::DiskGeometry geometry;
};
constexpr Drive TYPE_1{"1", {306, 4, 17}};
constexpr Drive TYPE_4{"4", {940, 8, 17}};

// Where the drive's data lies: the machine's own raw image, or a file of another container that
// korvel-machine export made from it and attach took in place.
struct Container {
    const char* name;      // what a case's name starts with
    const char* exportAs;  // export's --as; nullptr: the machine's own image
    bool sparse;           // data in its first track alone: a dynamic VHD of one block, which no run grows
};
constexpr Container OWN_IMAGE{"", nullptr, false};
constexpr Container FIXED_VHD{"fixed_vhd_", "vhd", false};
constexpr Container DYNAMIC_VHD{"dynamic_vhd_", "vhd-dynamic", false};
constexpr Container SPARSE_DYNAMIC_VHD{"sparse_dynamic_vhd_", "vhd-dynamic", true};
constexpr Container HDI{"hdi_", "hdi", false};

struct KillCase {
    std::string name;
    Drive drive;
    std::vector<std::string> tail;
    int signal;
    Moment moment;
    Container container;
};

void PrintTo(const KillCase& kind, std::ostream* out) { *out << kind.name; }

#ifndef KORVEL_FAULT_TRIALS
#define KORVEL_FAULT_TRIALS 100
#endif

unsigned trialsPerCase(const Container& container) {
    const char* asked = std::getenv("KORVEL_FAULT_TRIALS");
    if (asked != nullptr && std::atoi(asked) > 0) return static_cast<unsigned>(std::atoi(asked));
    return container.exportAs == nullptr ? KORVEL_FAULT_TRIALS : faultTrials(12, 100);
}

// A machine with the drive's three defects, drive C: with config.txt, and runs on it.
class KillMachine : public ::testing::Test {
protected:
    // `withData`: random data in the image, put back before each run (else the zeros runs leave).
    void make(const Drive& drive, const Container& container, bool withData) {
        geometry_ = drive.geometry;
        container_ = container;
        const std::string defects = scratch_.write("defects.txt", DEFECTS);
        own_ = std::make_unique<TemporaryMachine>(std::vector<std::string>{"--drive0", drive.type, "--defects0", defects});
        machine_ = own_->path();
        image_ = machine_ + "/drive0.img";
        stateBase_ = image_;
        if (withData) fillWithData();
        if (container.exportAs != nullptr) attachExported();
        if (withData) pristine_ = fileBytes(image_);
        driveC_ = scratch_.path() + "/c";
        // Five formats of one verify each for ft, the built-in values for the rest.
        std::ifstream sample(std::string(KORVEL_SOURCE_DIR) + "/share/config.txt");
        std::string config((std::istreambuf_iterator<char>(sample)), std::istreambuf_iterator<char>());
        const std::string formats = "Number of formats:3";
        ASSERT_NE(config.find(formats), std::string::npos);
        config.replace(config.find(formats), formats.size(), "Number of formats:5");
        scratch_.write("c/config.txt", config);
        scratch_.write("keys.txt", "F8");
    }

    // Random data in every track of the own image, or in the first alone for a sparse file: a
    // dynamic VHD made from it has every block, or one.
    void fillWithData() const {
        std::ofstream data(image_, std::ios::binary | std::ios::in | std::ios::out);
        std::mt19937 random(3);
        std::string track(pc::TRACK_BYTES, '\0');
        for (std::uint32_t t = 0; t < (container_.sparse ? 1 : geometry_.tracks()); ++t) {
            for (char& byte : track) byte = static_cast<char>(random());
            data.write(track.data(), static_cast<std::streamsize>(track.size()));
        }
    }

    // The own image's data exported to a file, which a new machine takes in place with the same
    // defects.
    void attachExported() {
        const std::string file = scratch_.path() + "/drive." + container_.exportAs;
        const std::string attached = scratch_.path() + "/attached";
        const std::string geometry = std::to_string(geometry_.cylinders) + "x" + std::to_string(geometry_.heads);
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"export", machine_, file, "--as", container_.exportAs},
              std::vector<std::string>{"attach", attached, file, "--geometry", geometry, "--interleave", "2"}}) {
            std::vector<std::string> command{KORVEL_MACHINE_BINARY};
            command.insert(command.end(), words.begin(), words.end());
            const ProcessResult made = runProcess(command, scratch_.path());
            ASSERT_EQ(made.exitStatus, 0) << words[0] << ": " << made.standardError;
        }
        scratch_.write("attached/drive0-defects.txt", DEFECTS);
        machine_ = attached;
        image_ = file;
        stateBase_ = attached + "/drive0-attached";
        if (container_.exportAs == HDI.exportAs) hdiHeader_ = fileBytes(file).substr(0, HDI_HEADER_BYTES);
    }

    bool vhd() const { return container_.exportAs != nullptr && container_.exportAs != HDI.exportAs; }

    // The drive as it stands: each track's format from the format state, and the data as readers
    // other than korvel read it: qemu-img and libvhdi (which must agree) for a VHD, the bytes
    // after the header, which stays as it was, for an HDI. Or nothing, and the reason.
    std::optional<DriveState> current(std::string& problem) const {
        const auto opened = container_.exportAs == nullptr
                                ? ImageFile::open(image_, geometry_, host::ImageAccess::READ_ONLY)
                                : ImageFile::openAttached(image_, stateBase_, geometry_, host::ImageAccess::READ_ONLY);
        if (!opened) {
            problem = opened.problem().text();
            return std::nullopt;
        }
        DriveState drive;
        for (std::uint32_t t = 0; t < geometry_.tracks(); ++t) drive.tracks.push_back((*opened)->track(t));
        if (!vhd()) {
            drive.data = fileBytes(image_);
            if (!hdiHeader_.empty()) {
                if (drive.data.compare(0, HDI_HEADER_BYTES, hdiHeader_) != 0) {
                    problem = "the HDI header changed";
                    return std::nullopt;
                }
                drive.data.erase(0, HDI_HEADER_BYTES);
            }
            return drive;
        }
        const auto read = readWithQemuImg(image_, scratch_.path());
        if (!read || !read->problem.empty()) {
            problem = read ? "qemu-img: " + read->problem : "qemu-img is not installed";
            return std::nullopt;
        }
        std::string skip;
        if (const auto libvhdi = readWithLibvhdi(image_, scratch_.path(), skip)) {
            if (!libvhdi->problem.empty()) problem = "libvhdi: " + libvhdi->problem;
            if (libvhdi->problem.empty() && libvhdi->data != read->data) problem = "libvhdi and qemu-img read different data";
            if (!problem.empty()) return std::nullopt;
        }
        drive.data = read->data;
        return drive;
    }

    // Starts `korvel --headless --machine M --keys KEYS [OPTIONS] -- TAIL` in drive C: (the keys
    // F8 unless a test writes others), its output discarded,
    // under the command `under` when one is given (its program first). A traced run checks no
    // leaks: LeakSanitizer cannot work under ptrace and would end every sanitizer build's run with 1.
    // `options` go before the `--`.
    pid_t start(const std::vector<std::string>& tail, const std::vector<std::string>& under = {},
                const std::vector<std::string>& options = {}) const {
        std::vector<std::string> arguments = under;
        for (const std::string& word : {std::string(KORVEL_BINARY), std::string("--headless"), std::string("--machine"),
                                        machine_, std::string("--keys"), scratch_.path() + "/keys.txt"}) {
            arguments.push_back(word);
        }
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("--");
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        std::vector<std::string> environment;
        if (!under.empty()) {
            const char* options = std::getenv("ASAN_OPTIONS");
            environment.push_back("ASAN_OPTIONS=" + std::string(options ? options : "") + ":detect_leaks=0");
        }
        return startProcess(arguments, driveC_, environment);
    }

    // The next run: formats at interleave 2 and verifies. Empty when all is well, else what failed.
    std::string recover() const {
        const KorvelRun run = runKorvel({.machine = machine_, .keys = RECOVERY_KEYS, .tail = RECOVERY_TAIL,
                                         .workingDirectory = driveC_});
        if (run.signal != 0) return std::string("the next run was ended by ") + strsignal(run.signal);
        if (run.exitStatus != 0) return "the next run ended with " + std::to_string(run.exitStatus) + ": " + run.standardError;
        if (run.screens.empty()) return "the next run recorded no results screen: " + run.screenError;
        const host::ScreenRecord& results = run.screens[0];
        if (results.text(7, 21, 28) != "THERE WERE 3 ERRORS DETECTED") return "the verify found: " + results.row(7);
        for (unsigned k = 0; k < 3; ++k) {
            if (results.text(13 + k, 4, 6) != ERROR_ROWS[k]) return "the verify listed: " + results.row(13 + k);
        }
        if (results.text(16, 4, 6) != "      ") return "the verify listed more: " + results.row(16);
        return {};
    }

    // Whether `child` is writing a new snapshot: it holds a file of the machine directory that has
    // no name yet (or a temporary's).
    bool rewriting(pid_t child) const {
        std::error_code ignored;
        const std::string held = "/proc/" + std::to_string(child) + "/fd";
        for (const auto& fd : std::filesystem::directory_iterator(held, ignored)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
            if (target.rfind(machine_ + "/", 0) != 0) continue;
            if (target.ends_with(" (deleted)") || target.find("/.korvel-") != std::string::npos) return true;
        }
        return false;
    }

    // After a kill: korvel-machine show reads the machine and check finds it clean, every track is
    // as `before` or as `after`, and the next run formats and verifies cleanly, leaving the drive as
    // `before`. Empty when all holds, else what did not.
    std::string checkAfterKill(const DriveState& before, const DriveState& after) const {
        const ProcessResult shown = runProcess({KORVEL_MACHINE_BINARY, "show", machine_}, machine_);
        if (shown.exitStatus != 0) return "korvel-machine show: " + shown.standardError;
        const ProcessResult checked = runProcess({KORVEL_MACHINE_BINARY, "check", machine_}, machine_);
        if (checked.exitStatus != 0) return "korvel-machine check: " + checked.standardOutput + checked.standardError;
        std::string problem;
        const auto now = current(problem);
        if (!now) return problem;
        if (std::string torn = tracksBeforeOrAfter(before, after, *now, geometry_); !torn.empty()) return torn;
        if (std::string failed = recover(); !failed.empty()) return failed;
        const auto next = current(problem);
        if (!next) return problem;
        if (next->tracks != recovered_.tracks || next->data != recovered_.data) return "the next format left other tracks";
        return {};
    }

    // The drive as the next run leaves it (recovered_), then with its data put back: as it is
    // before each run. Empty when all went well, else what did not.
    std::string prepareBefore(DriveState& before) {
        if (std::string failed = recover(); !failed.empty()) return failed;
        std::string problem;
        const auto recovered = current(problem);
        if (!recovered) return problem;
        recovered_ = *recovered;
        restoreData();
        const auto read = current(problem);
        if (!read) return problem;
        before = *read;
        return {};
    }

    // The image file's data put back as it was made (the format state stays): each run starts
    // from the same data, not the zeros the run before it left.
    void restoreData() const {
        if (!pristine_.empty()) std::ofstream(image_, std::ios::binary | std::ios::trunc) << pristine_;
    }

    TemporaryDirectory scratch_;
    std::unique_ptr<TemporaryMachine> own_;
    pc::DiskGeometry geometry_{};
    Container container_ = OWN_IMAGE;
    std::string machine_;
    std::string image_;
    std::string stateBase_;
    std::string hdiHeader_;
    std::string pristine_;  // the image file as it was made, with its data
    DriveState recovered_;  // the drive as the next run leaves it
    std::string driveC_;
};

class KillRuns : public KillMachine, public ::testing::WithParamInterface<KillCase> {
protected:
    // Kills inside the snapshot's rewrite are about the format state alone: the data stays zeros.
    void SetUp() override { make(GetParam().drive, GetParam().container, GetParam().moment == Moment::RANDOM); }
};

TEST_P(KillRuns, EveryTrackIsAsBeforeOrAfterAndTheNextRunIsClean) {
    const KillCase& kind = GetParam();
    if (vhd() && hostProgram("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it reads the VHD";
    std::string problem;
    DriveState before;
    ASSERT_EQ(prepareBefore(before), "");
    // The run uncut, for what it leaves and how long it takes: the quickest of three, so that one
    // slow run on a busy machine does not put most of the kills after the runs' end.
    int status = 0;
    auto window = Clock::duration::max();
    for (int uncut = 0; uncut < 3; ++uncut) {
        restoreData();
        const auto started = Clock::now();
        ASSERT_EQ(::waitpid(start(kind.tail), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        window = std::min(window, Clock::now() - started);
    }
    // Its test patterns never reach the file, and zeros allocate nothing: a sparse file stays so.
    if (kind.container.sparse) {
        EXPECT_EQ(fileBytes(image_).size(), pristine_.size()) << "the run allocated blocks";
    }
    const auto after = current(problem);
    ASSERT_TRUE(after) << problem;
    ASSERT_NE(before.tracks, after->tracks) << "the run changes no track: nothing to tear";
    ASSERT_EQ(recover(), "");

    std::mt19937_64 random(std::random_device{}());
    const unsigned wanted = trialsPerCase(kind.container);
    unsigned kills = 0;
    unsigned runs = 0;
    unsigned insideRewrite = 0;  // kills sent while a new snapshot was being written
    while (kills < wanted && runs < 4 * wanted) {
        ++runs;
        restoreData();
        const auto trialStarted = Clock::now();
        const pid_t child = start(kind.tail);
        bool signalled = false;
        bool duringRewrite = false;
        if (kind.moment == Moment::RANDOM) {
            std::this_thread::sleep_for(std::uniform_int_distribution<Clock::rep>(0, window.count())(random) *
                                        Clock::duration(1));
            signalled = ::kill(child, kind.signal) == 0;
        } else {
            // As soon as the rewrite has begun (the new snapshot is open), then up to 2 ms on.
            while (::waitpid(child, &status, WNOHANG) == 0) {
                if (rewriting(child)) {
                    std::this_thread::sleep_for(std::chrono::microseconds(
                        std::uniform_int_distribution<int>(0, 2000)(random)));
                    duringRewrite = rewriting(child);
                    signalled = ::kill(child, kind.signal) == 0;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
        if (signalled) ::waitpid(child, &status, 0);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == kind.signal;
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << runs << ": status " << status;
            // A run that beat its kill shows the runs are quicker now: aim the next kills within it.
            window = std::min<Clock::duration>(window, Clock::now() - trialStarted);
        }
        kills += killed;
        if (killed && duringRewrite) ++insideRewrite;

        ASSERT_EQ(checkAfterKill(before, *after), "") << "run " << runs;
    }
    std::printf("%s: %u kills by %s in %u runs (%u inside the snapshot rewrite), 0 failures\n", kind.name.c_str(), kills,
                strsignal(kind.signal), runs, insideRewrite);
    EXPECT_EQ(kills, wanted) << "the runs ended before the kill too often";
    if (kind.moment == Moment::SNAPSHOT_REWRITE) {
        EXPECT_GT(insideRewrite, 0u) << "no kill landed inside a rewrite";
    }
}

const std::vector<std::string> FM = {"il", "4", "fm"};
const std::vector<std::string> DT = {"dt"};
const std::vector<std::string> FT = {"il", "5", "np", "1", "ft"};

// Every run and way of ending it on the own image, and on each container attached in place a
// run of each kind, each way of ending one among them.
std::vector<KillCase> killCases() {
    std::vector<KillCase> cases = {
        {"fm_kill", TYPE_1, FM, SIGKILL, Moment::RANDOM, OWN_IMAGE},
        {"fm_term", TYPE_1, FM, SIGTERM, Moment::RANDOM, OWN_IMAGE},
        {"dt_kill", TYPE_1, DT, SIGKILL, Moment::RANDOM, OWN_IMAGE},
        {"dt_term", TYPE_1, DT, SIGTERM, Moment::RANDOM, OWN_IMAGE},
        {"ft_kill", TYPE_1, FT, SIGKILL, Moment::RANDOM, OWN_IMAGE},
        {"ft_term", TYPE_1, FT, SIGTERM, Moment::RANDOM, OWN_IMAGE},
        {"fm_hup", TYPE_1, FM, SIGHUP, Moment::RANDOM, OWN_IMAGE},
        {"ft_hup", TYPE_1, FT, SIGHUP, Moment::RANDOM, OWN_IMAGE},
        {"ft_kill_in_rewrite", TYPE_4, FT, SIGKILL, Moment::SNAPSHOT_REWRITE, OWN_IMAGE},
        {"ft_term_in_rewrite", TYPE_4, FT, SIGTERM, Moment::SNAPSHOT_REWRITE, OWN_IMAGE},
    };
    const KillCase attachedRuns[] = {
        {"fm_kill", TYPE_1, FM, SIGKILL, Moment::RANDOM, OWN_IMAGE},
        {"dt_kill", TYPE_1, DT, SIGKILL, Moment::RANDOM, OWN_IMAGE},
        {"dt_term", TYPE_1, DT, SIGTERM, Moment::RANDOM, OWN_IMAGE},
        {"ft_hup", TYPE_1, FT, SIGHUP, Moment::RANDOM, OWN_IMAGE},
    };
    for (const Container& container : {FIXED_VHD, DYNAMIC_VHD, SPARSE_DYNAMIC_VHD, HDI}) {
        for (KillCase run : attachedRuns) {
            run.name = container.name + run.name;
            run.container = container;
            cases.push_back(run);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, KillRuns, ::testing::ValuesIn(killCases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });

// The signals that ask the program to stop, sent in the middle of an ft on a dynamic VHD and an HDI
// attached in place once the run's screen has said where it is (headless, a screen recorded at a
// random poll; in tmux, the pane read at a random moment; the run paced so that it goes on): the process ends by the signal, every track
// the screen said formatted has the run's format over zeros (its zeros written, then its record),
// check finds the machine clean, the readers read the file, every track is as before or after,
// and the next run is clean.
struct StopCase {
    std::string name;
    Container container;
    int signal;
    bool inTmux;  // in a terminal, its screen read from the pane; else headless
};

void PrintTo(const StopCase& stop, std::ostream* out) { *out << stop.name; }

class StopSignals : public KillMachine, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override { make(TYPE_1, GetParam().container, true); }
};

// The tracks a format pass has done by what its screen's row 16 shows: all of them once the pass
// counter's FMT is past 1, else those before its CURRENT LOCATION (CYL and HEAD). Nothing when it
// shows none.
std::optional<std::uint32_t> tracksShownDone(const std::string& row, const pc::DiskGeometry& geometry) {
    const auto number = [&](std::size_t column, std::size_t length) -> std::optional<unsigned> {
        const std::string text = column < row.size() ? row.substr(column, length) : std::string();
        if (text.find_first_of("0123456789") == std::string::npos) return std::nullopt;
        return static_cast<unsigned>(std::stoul(text));
    };
    const auto cylinder = number(20, 8), head = number(28, 5), pass = number(42, 7);
    if (!cylinder || !head || !pass) return std::nullopt;
    return *pass > 1 ? geometry.tracks() : *cylinder * geometry.heads + *head;
}

// A row of a tmux pane's text.
std::string paneRow(const TmuxSession& pane, unsigned row) {
    std::istringstream lines(pane.capture());
    std::string line;
    for (unsigned at = 0; at <= row && std::getline(lines, line); ++at) {
    }
    return line;
}

TEST_P(StopSignals, EndTheRunWithWhatItsScreenSaidDoneOnTheDisk) {
    const StopCase& stop = GetParam();
    if (vhd() && hostProgram("qemu-img").empty()) GTEST_SKIP() << "qemu-img is not installed (Debian qemu-utils); it reads the VHD";
    if (stop.inTmux && ::access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "no tmux";
    const rlimit noCore{0, 0};  // SIGQUIT's end writes no core file
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    std::string problem;
    DriveState before;
    ASSERT_EQ(prepareBefore(before), "");
    int status = 0;
    ASSERT_EQ(::waitpid(start(FT), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    const auto after = current(problem);
    ASSERT_TRUE(after) << problem;
    ASSERT_NE(before.tracks, after->tracks) << "the run changes no track";
    ASSERT_TRUE(after->data == std::string(after->data.size(), '\0')) << "the run leaves data other than zeros";
    ASSERT_EQ(recover(), "");

    std::mt19937 random(std::random_device{}());
    const std::string screens = scratch_.path() + "/screens.txt";
    const unsigned trials = faultTrials(stop.inTmux ? 1 : 2, 12);
    for (unsigned trial = 0; trial < trials; ++trial) {
        restoreData();
        std::string row;  // the screen's row of CURRENT LOCATION when the signal was sent
        if (stop.inTmux) {
            KorvelInTmux korvel(machine_, FT, "screen", {"--pace", "200"});
            const auto pid = korvel.pane().childProcess();
            ASSERT_TRUE(pid.has_value());
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(200, 2000)(random)));
            for (int look = 0; look < 2000 && !tracksShownDone(row = paneRow(korvel.pane(), 16), geometry_); ++look) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ASSERT_EQ(::kill(*pid, stop.signal), 0);
            ASSERT_EQ(korvel.exitStatus(), 128 + stop.signal);
        } else {
            const unsigned poll = std::uniform_int_distribution<unsigned>(20, geometry_.tracks() - 200)(random);
            SCOPED_TRACE("the screen at poll " + std::to_string(poll));
            scratch_.write("keys.txt", "SNAP:" + std::to_string(poll) + " F8");
            std::filesystem::remove(screens);
            const pid_t child = start(FT, {}, {"--pace", "200", "--screen", screens});
            std::string recorded;  // whole once its last line "--" is there
            bool running = true;
            while ((running = ::waitpid(child, &status, WNOHANG) == 0) &&
                   (recorded = fileBytes(screens)).find("\n--\n") == std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(running) << "the run ended before the signal (status " << status << ")";
            ASSERT_EQ(::kill(child, stop.signal), 0);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == stop.signal) << "status " << status;
            const auto parsed = host::parseScreenRecords(recorded);
            ASSERT_TRUE(parsed && !parsed->empty()) << recorded;
            row = parsed->front().row(16);
        }
        const auto shown = tracksShownDone(row, geometry_);
        ASSERT_TRUE(shown) << "no place on the screen: " << row;
        const auto now = current(problem);
        ASSERT_TRUE(now) << problem;
        for (std::uint32_t t = 0; t < *shown; ++t) {
            ASSERT_TRUE(now->tracks[t] == after->tracks[t] || now->tracks[t] == withoutBadFlags(after->tracks[t]))
                << "track " << t << ", of the " << *shown << " the screen said formatted, lost the run's format";
            ASSERT_TRUE(now->data.compare(std::size_t{t} * pc::TRACK_BYTES, pc::TRACK_BYTES, after->data,
                                          std::size_t{t} * pc::TRACK_BYTES, pc::TRACK_BYTES) == 0)
                << "track " << t << " holds data other than the run's zeros";
        }
        ASSERT_EQ(checkAfterKill(before, *after), "");
        std::printf("%s: stopped with %u of %u tracks shown formatted\n", stop.name.c_str(), *shown, geometry_.tracks());
    }
}

std::vector<StopCase> stopCases() {
    std::vector<StopCase> cases;
    for (const Container& container : {DYNAMIC_VHD, HDI}) {
        for (const auto& [name, signal] : {std::pair{"int", SIGINT}, std::pair{"term", SIGTERM}, std::pair{"hup", SIGHUP},
                                           std::pair{"quit", SIGQUIT}}) {
            cases.push_back({container.name + std::string(name), container, signal, false});
            cases.push_back({container.name + std::string(name) + "_tmux", container, signal, true});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(, StopSignals, ::testing::ValuesIn(stopCases()),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The rewrite of the snapshot step by step: a run of five formats, stopped by the signal at each
// fsync, rename and ftruncate it makes, in turn (strace injects the signal as the call is made).
// Each run starts from the same format state and log, so that it makes the same calls.
class KillAtEachStep : public KillMachine, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { make(TYPE_4, OWN_IMAGE, false); }
};

TEST_P(KillAtEachStep, OfTheSnapshotRewriteLeavesAMachineThatRuns) {
    const int signal = GetParam();
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to stop a run at a chosen call";
    std::string problem;
    ASSERT_EQ(recover(), "");
    const auto before = current(problem);
    ASSERT_TRUE(before) << problem;
    recovered_ = *before;
    const std::string state = ImageFile::statePath(image_);
    const std::string log = ImageFile::logPath(image_);
    const std::string saved = scratch_.path() + "/saved";
    std::filesystem::create_directory(saved);
    std::filesystem::copy_file(state, saved + "/state");
    const bool logged = std::filesystem::exists(log);
    if (logged) std::filesystem::copy_file(log, saved + "/log");
    const auto restore = [&] {
        std::filesystem::copy_file(saved + "/state", state, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(log);
        if (logged) std::filesystem::copy_file(saved + "/log", log);
    };
    // The steps, in the order the run uncut makes them.
    const std::string trace = scratch_.path() + "/trace.txt";
    const std::vector<std::string> traced{strace, "-f", "-qq", "--seccomp-bpf", "-o", trace, "-e", "trace=fsync,rename,ftruncate"};
    int status = 0;
    ASSERT_GT(::waitpid(start(FT, traced), &status, 0), 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the traced run failed (status " << status << ")";
    const auto after = current(problem);
    ASSERT_TRUE(after) << problem;
    std::vector<std::string> steps;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        // "PID NAME(ARGUMENTS) = RESULT", the PID padded with blanks to a width of its own.
        const std::size_t name = line.find_first_not_of("0123456789 ");
        const std::size_t call = line.find('(', name);
        if (name != std::string::npos && call != std::string::npos) steps.push_back(line.substr(name, call - name));
    }
    ASSERT_GE(steps.size(), 3u) << "the run folded no log: no fsync, rename and ftruncate";

    std::map<std::string, int> seen;
    for (const std::string& step : steps) {
        const int nth = ++seen[step];
        SCOPED_TRACE(step + " number " + std::to_string(nth));
        const std::string injected = "inject=" + step + ":signal=" + (signal == SIGKILL ? "SIGKILL" : "SIGTERM") +
                                     ":when=" + std::to_string(nth);
        restore();
        ASSERT_GT(::waitpid(start(FT, {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + step, "-e", injected}),
                            &status, 0),
                  0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        ASSERT_EQ(checkAfterKill(*before, *after), "");
    }
    std::printf("%s at each of the %zu steps of the rewrite, 0 failures\n", strsignal(signal), steps.size());
}

INSTANTIATE_TEST_SUITE_P(, KillAtEachStep, ::testing::Values(SIGKILL, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGKILL ? "kill" : "term");
                         });

}  // namespace
}  // namespace korvel
