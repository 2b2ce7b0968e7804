// Kills at random moments of fm, dt and ft runs of the built program, with SIGKILL, SIGTERM and
// SIGHUP (the last two first have the work owed written), and kills inside the rewrite of the
// format-state snapshot. After each: korvel-machine show reads
// the machine, every track's format is as before the run or as the run leaves it (never torn, never
// lost; a track the run's test flags bad may also be as its format pass laid it down), and the next
// run formats and verifies cleanly and finds exactly the drive's defects.
// The environment's KORVEL_FAULT_TRIALS sets the kills per case (100, or 20 in a sanitizer build);
// each case prints its figures.
#include <gtest/gtest.h>
#include <signal.h>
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
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "faults/drive_state.h"
#include "platform/host/image_file.h"
#include "support/korvel_process.h"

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

struct KillCase {
    const char* name;
    Drive drive;
    std::vector<std::string> tail;
    int signal;
    Moment moment;
};

void PrintTo(const KillCase& kind, std::ostream* out) { *out << kind.name; }

#ifndef KORVEL_FAULT_TRIALS
#define KORVEL_FAULT_TRIALS 100
#endif

unsigned trialsPerCase() {
    const char* asked = std::getenv("KORVEL_FAULT_TRIALS");
    return asked != nullptr && std::atoi(asked) > 0 ? static_cast<unsigned>(std::atoi(asked)) : KORVEL_FAULT_TRIALS;
}

std::vector<pc::TrackFormat> tracksOf(const std::string& imagePath, const pc::DiskGeometry& geometry,
                                      std::string& problem) {
    const auto opened = ImageFile::open(imagePath, geometry);
    if (!opened) {
        problem = opened.problem().text();
        return {};
    }
    const auto& image = *opened;
    std::vector<pc::TrackFormat> tracks;
    for (std::uint32_t t = 0; t < geometry.tracks(); ++t) tracks.push_back(image->track(t));
    return tracks;
}


// A machine with the drive's three defects, drive C: with config.txt, and runs on it.
class KillMachine : public ::testing::Test {
protected:
    void make(const Drive& drive) {
        const std::string defects = scratch_.write("defects.txt", DEFECTS);
        machine_ = std::make_unique<TemporaryMachine>(
            std::vector<std::string>{"--drive0", drive.type, "--defects0", defects});
        image_ = machine_->path() + "/drive0.img";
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

    // Starts `korvel --headless --machine M --keys F8 -- TAIL` in drive C:, its output discarded,
    // under the command `under` when one is given (its program first). A traced run checks no
    // leaks: LeakSanitizer cannot work under ptrace and would end every sanitizer build's run with 1.
    pid_t start(const std::vector<std::string>& tail, const std::vector<std::string>& under = {}) const {
        std::vector<std::string> arguments = under;
        for (const std::string& word : {std::string(KORVEL_BINARY), std::string("--headless"), std::string("--machine"),
                                        machine_->path(), std::string("--keys"), scratch_.path() + "/keys.txt",
                                        std::string("--")}) {
            arguments.push_back(word);
        }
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
        const KorvelRun run = runKorvel({.machine = machine_->path(), .keys = RECOVERY_KEYS, .tail = RECOVERY_TAIL,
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
            if (target.rfind(machine_->path() + "/", 0) != 0) continue;
            if (target.ends_with(" (deleted)") || target.find("/.korvel-") != std::string::npos) return true;
        }
        return false;
    }

    // After a kill: korvel-machine show reads the machine, every track is as `before` or as
    // `after`, and the next run formats and verifies cleanly, leaving the tracks as `before`.
    // Empty when all holds, else what did not.
    std::string checkAfterKill(const pc::DiskGeometry& geometry, const std::vector<pc::TrackFormat>& before,
                               const std::vector<pc::TrackFormat>& after) const {
        const ProcessResult shown = runProcess({KORVEL_MACHINE_BINARY, "show", machine_->path()}, machine_->path());
        if (shown.exitStatus != 0) return "korvel-machine show: " + shown.standardError;
        std::string problem;
        const auto tracks = tracksOf(image_, geometry, problem);
        if (tracks.size() != geometry.tracks()) return problem;
        for (std::uint32_t t = 0; t < geometry.tracks(); ++t) {
            if (tracks[t] != before[t] && tracks[t] != after[t] && tracks[t] != withoutBadFlags(after[t])) {
                return "track " + std::to_string(t) + " is neither as before nor as after";
            }
        }
        if (std::string failed = recover(); !failed.empty()) return failed;
        if (tracksOf(image_, geometry, problem) != before) return "the next format left other tracks";
        return {};
    }

    TemporaryDirectory scratch_;
    std::unique_ptr<TemporaryMachine> machine_;
    std::string image_;
    std::string driveC_;
};

class KillRuns : public KillMachine, public ::testing::WithParamInterface<KillCase> {
protected:
    void SetUp() override { make(GetParam().drive); }
};

TEST_P(KillRuns, EveryTrackIsAsBeforeOrAfterAndTheNextRunIsClean) {
    const KillCase& kind = GetParam();
    const pc::DiskGeometry& geometry = kind.drive.geometry;
    std::string problem;
    ASSERT_EQ(recover(), "");
    const auto before = tracksOf(image_, geometry, problem);
    ASSERT_EQ(before.size(), geometry.tracks()) << problem;
    // The run uncut, for what it leaves and how long it takes: the quickest of three, so that one
    // slow run on a busy machine does not put most of the kills after the runs' end.
    int status = 0;
    auto window = Clock::duration::max();
    for (int uncut = 0; uncut < 3; ++uncut) {
        const auto started = Clock::now();
        ASSERT_EQ(::waitpid(start(kind.tail), &status, 0) > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
        window = std::min(window, Clock::now() - started);
    }
    const auto after = tracksOf(image_, geometry, problem);
    ASSERT_EQ(after.size(), geometry.tracks()) << problem;
    ASSERT_NE(before, after) << "the run changes no track: nothing to tear";
    ASSERT_EQ(recover(), "");

    std::mt19937_64 random(std::random_device{}());
    const unsigned wanted = trialsPerCase();
    unsigned kills = 0;
    unsigned runs = 0;
    unsigned insideRewrite = 0;  // kills sent while a new snapshot was being written
    while (kills < wanted && runs < 4 * wanted) {
        ++runs;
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

        ASSERT_EQ(checkAfterKill(geometry, before, after), "") << "run " << runs;
    }
    std::printf("%s: %u kills by %s in %u runs (%u inside the snapshot rewrite), 0 failures\n", kind.name, kills,
                strsignal(kind.signal), runs, insideRewrite);
    EXPECT_EQ(kills, wanted) << "the runs ended before the kill too often";
    if (kind.moment == Moment::SNAPSHOT_REWRITE) {
        EXPECT_GT(insideRewrite, 0u) << "no kill landed inside a rewrite";
    }
}

const std::vector<std::string> FM = {"il", "4", "fm"};
const std::vector<std::string> DT = {"dt"};
const std::vector<std::string> FT = {"il", "5", "np", "1", "ft"};

INSTANTIATE_TEST_SUITE_P(, KillRuns,
                         ::testing::Values(KillCase{"fm_kill", TYPE_1, FM, SIGKILL, Moment::RANDOM},
                                           KillCase{"fm_term", TYPE_1, FM, SIGTERM, Moment::RANDOM},
                                           KillCase{"dt_kill", TYPE_1, DT, SIGKILL, Moment::RANDOM},
                                           KillCase{"dt_term", TYPE_1, DT, SIGTERM, Moment::RANDOM},
                                           KillCase{"ft_kill", TYPE_1, FT, SIGKILL, Moment::RANDOM},
                                           KillCase{"ft_term", TYPE_1, FT, SIGTERM, Moment::RANDOM},
                                           KillCase{"fm_hup", TYPE_1, FM, SIGHUP, Moment::RANDOM},
                                           KillCase{"ft_hup", TYPE_1, FT, SIGHUP, Moment::RANDOM},
                                           KillCase{"ft_kill_in_rewrite", TYPE_4, FT, SIGKILL, Moment::SNAPSHOT_REWRITE},
                                           KillCase{"ft_term_in_rewrite", TYPE_4, FT, SIGTERM, Moment::SNAPSHOT_REWRITE}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// The rewrite of the snapshot step by step: a run of five formats, stopped by the signal at each
// fsync, rename and ftruncate it makes, in turn (strace injects the signal as the call is made).
// Each run starts from the same format state and log, so that it makes the same calls.
class KillAtEachStep : public KillMachine, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override { make(TYPE_4); }
};

TEST_P(KillAtEachStep, OfTheSnapshotRewriteLeavesAMachineThatRuns) {
    const int signal = GetParam();
    const std::string strace = "/usr/bin/strace";
    if (::access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "no strace to stop a run at a chosen call";
    const pc::DiskGeometry& geometry = TYPE_4.geometry;
    std::string problem;
    ASSERT_EQ(recover(), "");
    const auto before = tracksOf(image_, geometry, problem);
    ASSERT_EQ(before.size(), geometry.tracks()) << problem;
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
    const auto after = tracksOf(image_, geometry, problem);
    ASSERT_EQ(after.size(), geometry.tracks()) << problem;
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
        ASSERT_EQ(checkAfterKill(geometry, before, after), "");
    }
    std::printf("%s at each of the %zu steps of the rewrite, 0 failures\n", strsignal(signal), steps.size());
}

INSTANTIATE_TEST_SUITE_P(, KillAtEachStep, ::testing::Values(SIGKILL, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGKILL ? "kill" : "term");
                         });

}  // namespace
}  // namespace korvel
