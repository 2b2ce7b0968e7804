// The program's runs as whole processes, each against its floor: a process of the least program
// that does the same work (bench_floor_loop) over the same image file in the same cache state.
// The two are run in interleaved pairs (the order turned round every pair) and the medians
// compared. Warm: every page of the image cached and clean before each process; cold: none of
// it cached. korvel-machine's import and export are timed against cp of the same file and a sync of the copy. Images that a run formats are filled with data again before each process, so that
// every format meets a written, allocated image. Prints one row per figure: the program's median,
// the floor's, their ratio and the goal.
//   bench_whole_process [--pairs N] [--drive CxH] [ROW ...]     (rows by name; all by default)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "terminal_run.h"

namespace {

constexpr std::size_t TRACK_BYTES = 17 * 512;
constexpr std::uint64_t LOG_RECORD_BYTES = 96;  // a track's record in the format log
using Clock = std::chrono::steady_clock;

struct Drive {
    unsigned cylinders = 1024;
    unsigned heads = 16;
    unsigned tracks() const { return cylinders * heads; }
    std::uint64_t bytes() const { return std::uint64_t{tracks()} * TRACK_BYTES; }
};

// What one process took: wall time from fork to its end, and its peak resident set.
struct ProcessCost {
    double seconds = 0;
    double peakMegabytes = 0;
};

ProcessCost runProcess(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " " + (arguments.size() > 1 ? arguments[1] : "") + " failed");
    }
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The 40-byte drive parameters the runs load with "lp NAME": the drive from `startCylinder` (the
// whole drive from 0), retries off, interleave 3, the given numbers of formats and verifies per
// format.
std::string driveParameters(const Drive& drive, unsigned formats, unsigned verifies, unsigned startCylinder = 0) {
    std::string bytes(40, '\0');
    auto word = [&](std::size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
    };
    bytes[1] = 1;
    bytes[2] = 1;
    word(3, 17);
    word(7, formats);
    word(9, verifies);
    word(11, 3);
    word(13, startCylinder);
    word(15, drive.cylinders);
    word(17, drive.heads);
    word(19, drive.cylinders - 1);  // landing zone
    word(21, 0xFFFF);               // no write precompensation
    word(23, 1);                    // drive type
    return bytes;
}

// Where a drive's data lies: in a file, from an offset (after a container's header).
struct DataFile {
    std::string path;
    std::uint64_t offset = 0;
};

// A machine with one drive formatted at interleave 3, and a working directory (drive C:) with
// the parameter files the rows load and the key scripts that end the runs.
class BenchMachine {
public:
    explicit BenchMachine(const Drive& drive) : drive_(drive) {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-whole-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        machine_ = root_ + "/machine";
        work_ = root_ + "/work";
        std::filesystem::create_directory(work_);
        const std::string geometry = std::to_string(drive.cylinders) + "x" + std::to_string(drive.heads);
        runProcess({KORVEL_MACHINE_BINARY, "init", machine_, "--drive0", geometry, "--interleave", "3"}, root_);
        writeFile(work_ + "/BENCH.DPR", driveParameters(drive, 1, 1));
        writeFile(work_ + "/FIVE.DPR", driveParameters(drive, 5, 1));
        writeFile(work_ + "/PASSES.DPR", driveParameters(drive, 1, TERMINAL_PASSES));
        writeFile(work_ + "/PART.DPR", driveParameters(drive, 1, 1, partStart()));
        writeFile(root_ + "/quit.keys", "F8\n");
        writeFile(root_ + "/startup.keys", "SPACE F8\n");  // past the title screen, then quit
    }
    ~BenchMachine() { std::filesystem::remove_all(root_); }

    static constexpr unsigned TERMINAL_PASSES = 20;
    // "lp part" runs on the cylinders from here on: the most tracks whose records a run's end
    // leaves in the log, which it folds into the snapshot from a quarter of the drive's tracks.
    unsigned partStart() const {
        const unsigned logged = std::max(drive_.tracks() / 4, 1024u) - 1;
        return drive_.cylinders - std::min(logged / drive_.heads, drive_.cylinders);
    }

    const Drive& drive() const { return drive_; }
    std::string image() const { return machine_ + "/drive0.img"; }
    DataFile ownData() const { return {image(), 0}; }
    const std::string& machine() const { return machine_; }
    const std::string& root() const { return root_; }
    const std::string& work() const { return work_; }

    // The program headless with a command tail, ending at the main menu with F8; or, with no
    // tail, started past its title screen and quit. On this machine, or on another one.
    std::vector<std::string> korvel(const std::vector<std::string>& tail) const { return korvelOn(machine_, tail); }
    std::vector<std::string> korvelOn(const std::string& machine, const std::vector<std::string>& tail) const {
        std::vector<std::string> arguments{KORVEL_BINARY, "--headless", "--machine", machine, "--keys",
                                           root_ + (tail.empty() ? "/startup.keys" : "/quit.keys")};
        if (!tail.empty()) arguments.push_back("--");
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    }

    // The floor over the machine's own image, or over the data of another file.
    std::vector<std::string> floor(const std::string& mode, unsigned passes = 1) const { return floorOver(ownData(), mode, passes); }
    std::vector<std::string> floorOver(const DataFile& data, const std::string& mode, unsigned passes = 1) const {
        if (mode == "none") return {FLOOR_BINARY, "none"};
        return {FLOOR_BINARY, mode, data.path, std::to_string(drive_.tracks()), std::to_string(drive_.heads),
                std::to_string(passes), std::to_string(data.offset)};
    }

    // The program in a terminal, the command tail ending at the main menu.
    std::vector<std::string> korvelInTerminal(const std::vector<std::string>& tail) const {
        std::vector<std::string> arguments{KORVEL_BINARY, "--machine", machine_, "--"};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    }

    // Every byte of the image (or of another file's drive data) written with data (not zeros),
    // allocated and on disk.
    void fillImage() const { fillData(ownData()); }
    void fillData(const DataFile& data) const {
        const int fd = ::open(data.path.c_str(), O_RDWR);
        const std::vector<std::uint8_t> piece(1 << 20, 0xE5);
        for (std::uint64_t at = 0; at < drive_.bytes(); at += piece.size()) {
            const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), drive_.bytes() - at));
            if (::pwrite(fd, piece.data(), bytes, static_cast<off_t>(data.offset + at)) != static_cast<ssize_t>(bytes)) {
                throw std::runtime_error("cannot fill the image");
            }
        }
        ::fsync(fd);
        ::close(fd);
    }

    // The image's (or another file's) pages written out, then either all of them read into the
    // page cache or all of them dropped from it.
    void settleCache(bool warm, const std::string& file = {}) const {
        const int fd = ::open((file.empty() ? image() : file).c_str(), O_RDWR);
        ::fsync(fd);
        if (warm) {
            std::vector<std::uint8_t> piece(1 << 20);
            for (std::uint64_t at = 0; at < drive_.bytes() + 4096; at += piece.size()) {
                if (::pread(fd, piece.data(), piece.size(), static_cast<off_t>(at)) < 0) throw std::runtime_error("read");
            }
        } else {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
        ::close(fd);
    }

private:
    Drive drive_;
    std::string root_;
    std::string machine_;
    std::string work_;
};

enum class Measure { PER_TRACK, MILLISECONDS, PEAK_MEGABYTES };

// One figure: the program's process and its floor's, how they are prepared and compared.
struct Row {
    std::string name;
    std::string floorName;
    Measure measure;
    double goal;
    std::function<ProcessCost()> program;
    std::function<ProcessCost()> floor;
    std::function<void()> prepare;  // before each of the two processes
    unsigned passes = 1;            // over the drive, for the figures per track
    std::function<void()> setUp = [] {};  // once, before the first pair
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Measured {
    double program = 0;
    double floor = 0;
};

Measured measureRow(const Row& row, unsigned pairs) {
    std::vector<double> programs;
    std::vector<double> floors;
    const auto value = [&](const ProcessCost& cost) {
        return row.measure == Measure::PEAK_MEGABYTES ? cost.peakMegabytes : cost.seconds;
    };
    row.setUp();
    row.prepare();  // a first pair's process meets the state every later one does
    for (unsigned pair = 0; pair < pairs; ++pair) {
        const bool floorFirst = pair % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            row.prepare();
            if ((turn == 0) == floorFirst) {
                floors.push_back(value(row.floor()));
            } else {
                programs.push_back(value(row.program()));
            }
        }
    }
    return {median(programs), median(floors)};
}

std::string shown(double value, Measure measure, double tracks) {
    char text[32];
    switch (measure) {
        case Measure::PER_TRACK: std::snprintf(text, sizeof text, "%.2f us/track", value * 1e6 / tracks); break;
        case Measure::MILLISECONDS: std::snprintf(text, sizeof text, "%.2f ms", value * 1e3); break;
        case Measure::PEAK_MEGABYTES: std::snprintf(text, sizeof text, "%.1f MB", value); break;
    }
    return text;
}

// The rows over `m`; start-up on `fresh`, a machine as korvel-machine init leaves it, then after a
// format pass at its interleave (which changes no track's format), on `reformatted` after a pass
// at another interleave than the maker's (every track's format changed, the log folded), and on
// `logged` after a pass at another interleave over the part of the drive whose records a run
// leaves in the log unfolded; formats at a new interleave on `reformatted` too.
std::vector<Row> rows(const BenchMachine& m, const BenchMachine& fresh, const BenchMachine& reformatted,
                      const BenchMachine& logged) {
    const auto program = [&m](std::vector<std::string> tail) {
        return [&m, tail] { return runProcess(m.korvel(tail), m.work()); };
    };
    const auto floor = [&m](std::string mode, unsigned passes = 1) {
        return [&m, mode, passes] { return runProcess(m.floor(mode, passes), m.work()); };
    };
    const auto cached = [&m](bool warm) { return [&m, warm] { m.settleCache(warm); }; };
    const auto filled = [](const BenchMachine& machine, bool warm) {
        return [&machine, warm] {
            machine.fillImage();
            machine.settleCache(warm);
        };
    };
    std::vector<Row> all;
    const std::string geometry = std::to_string(m.drive().cylinders) + "x" + std::to_string(m.drive().heads);
    // A drive the runs work on: the machine's own image, or one attached in place (made once, by
    // exporting the machine's image filled with data as the container and attaching that).
    struct Place {
        std::string machine;
        DataFile data;
        std::function<void()> made = [] {};
    };
    const auto attached = [&m, geometry](const std::string& as, std::uint64_t dataOffset) {
        const std::string file = m.root() + "/attached." + as;
        const std::string machine = m.root() + "/attached-" + as;
        return Place{machine, {file, dataOffset}, [&m, geometry, as, file, machine] {
                         if (std::filesystem::exists(machine)) return;
                         m.fillImage();
                         runProcess({KORVEL_MACHINE_BINARY, "export", m.machine(), file, "--as", as}, m.root());
                         runProcess({KORVEL_MACHINE_BINARY, "attach", machine, file, "--geometry", geometry, "--interleave", "3"},
                                    m.root());
                     }};
    };
    // The surface runs on a place, warm and cold, each against its floor over the same data.
    const auto surfaceRows = [&m, &all](const std::string& where, const Place& place) {
        const auto run = [&m, machine = place.machine](std::vector<std::string> tail) {
            return [&m, machine, tail] { return runProcess(m.korvelOn(machine, tail), m.work()); };
        };
        const auto floorOver = [&m, data = place.data](std::string mode) {
            return [&m, data, mode] { return runProcess(m.floorOver(data, mode), m.work()); };
        };
        const auto cachedData = [&m, path = place.data.path](bool warm) { return [&m, path, warm] { m.settleCache(warm, path); }; };
        const auto filledData = [&m, data = place.data](bool warm) {
            return [&m, data, warm] {
                m.fillData(data);
                m.settleCache(warm, data.path);
            };
        };
        // The data written whole once, so that no process meets a hole.
        const auto written = [&m, place] {
            place.made();
            m.fillData(place.data);
        };
        for (const bool warm : {true, false}) {
            const auto name = [&](const char* kind) { return kind + std::string(warm ? "" : ", cold") + where; };
            all.push_back({name("nt"), "pread", Measure::PER_TRACK, 1.0, run({"lp", "bench", "nt"}), floorOver("read"),
                           cachedData(warm), 1, written});
            all.push_back({name("dt"), "pread+pwrite", Measure::PER_TRACK, 1.1, run({"lp", "bench", "dt"}),
                           floorOver("read-write"), cachedData(warm), 1, written});
            // The bytes a destructive test reads only to write back unchanged cost no more than
            // reading each track once.
            if (warm) {
                all.push_back({name("dt against a read"), "pread", Measure::PER_TRACK, 1.3, run({"lp", "bench", "dt"}),
                               floorOver("read"), cachedData(warm), 1, written});
            }
            // A format on a cold cache is held to aligned writes, a cylinder a call: what it costs
            // to write zeros with no partial page to read first.
            all.push_back({name("fm"), warm ? "pwrite of zeros" : "aligned zero writes", Measure::PER_TRACK, 1.0,
                           run({"lp", "bench", "fm"}), floorOver(warm ? "write-zeros" : "aligned-zeros"), filledData(warm), 1,
                           place.made});
            all.push_back({name("ft"), warm ? "zeros, then pread+pwrite" : "aligned zeros, then pread+pwrite",
                           Measure::PER_TRACK, 1.1, run({"lp", "bench", "ft"}),
                           floorOver(warm ? "format-test" : "aligned-format-test"), filledData(warm), 1, place.made});
        }
    };
    surfaceRows("", Place{m.machine(), m.ownData()});
    // A fixed VHD's data begins the file, its footer follows; an HDI's follows its 4096-byte header.
    surfaceRows(", fixed VHD in place", attached("vhd", 0));
    surfaceRows(", HDI in place", attached("hdi", 4096));
    // The same runs on a dynamic VHD attached in place, every block allocated, held against them on
    // the raw image, both cached.
    const Place dynamicVhd = attached("vhd-dynamic", 0);
    for (const char* kind : {"nt", "dt"}) {
        const std::vector<std::string> tail{"lp", "bench", kind};
        all.push_back({std::string(kind) + ", dynamic VHD in place", std::string("the same run on raw"), Measure::PER_TRACK, 1.3,
                       [&m, dynamicVhd, tail] { return runProcess(m.korvelOn(dynamicVhd.machine, tail), m.work()); },
                       program(tail),
                       [&m, dynamicVhd] {
                           m.settleCache(true);
                           m.settleCache(true, dynamicVhd.data.path);
                       },
                       1, [&m, dynamicVhd] {
                           m.fillImage();
                           dynamicVhd.made();
                       }});
    }
    // Drive images in and out against cp of the same file, into a new file on the same file
    // system, then a sync of the copy (import and export sync what they write before naming it),
    // the source cached and nothing dirty before each process.
    const std::string vhd = m.root() + "/in.vhd";
    const std::string out = m.root() + "/out";
    const auto copied = [&m, vhd, out] {
        std::filesystem::remove_all(out);
        if (!std::filesystem::exists(vhd)) {
            m.fillImage();
            runProcess({KORVEL_MACHINE_BINARY, "export", m.machine(), vhd, "--as", "vhd"}, m.root());
        }
        ::sync();
        m.settleCache(true);
        m.settleCache(true, vhd);
    };
    const auto machineTool = [&m](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KORVEL_MACHINE_BINARY);
        return [&m, arguments] { return runProcess(arguments, m.root()); };
    };
    const auto cp = [&m, out](std::string from) {
        return [&m, from, out] { return runProcess({"/bin/sh", "-c", "cp -- \"$0\" \"$1\" && sync -- \"$1\"", from, out}, m.root()); };
    };
    all.push_back({"import raw", "cp of the image and its sync", Measure::MILLISECONDS, 2.0,
                   machineTool({"import", out, m.image(), "--geometry", geometry}), cp(m.image()), copied});
    all.push_back({"import vhd", "cp of the VHD and its sync", Measure::MILLISECONDS, 2.0, machineTool({"import", out, vhd}), cp(vhd),
                   copied});
    for (const char* as : {"raw", "vhd", "hdi"}) {
        all.push_back({std::string("export ") + as, "cp of the image and its sync", Measure::MILLISECONDS, 2.0,
                       machineTool({"export", m.machine(), out, "--as", as}), cp(m.image()), copied});
    }
    const auto startUp = [&fresh] { return runProcess(fresh.korvel({}), fresh.work()); };
    const auto trivial = [&fresh] { return runProcess(fresh.floor("none"), fresh.work()); };
    const auto freshCached = [&fresh] { fresh.settleCache(true); };
    all.push_back({"start-up", "trivial C++ program", Measure::MILLISECONDS, 1.5, startUp, trivial, freshCached});
    all.push_back({"start-up, after a pass at the same interleave", "trivial C++ program", Measure::MILLISECONDS, 1.5,
                   startUp, trivial, freshCached, 1,
                   [&fresh] { runProcess(fresh.korvel({"lp", "bench", "fm"}), fresh.work()); }});
    all.push_back({"start-up, after a pass at a new interleave", "trivial C++ program", Measure::MILLISECONDS, 1.5,
                   [&reformatted] { return runProcess(reformatted.korvel({}), reformatted.work()); }, trivial,
                   [&reformatted] { reformatted.settleCache(true); }, 1,
                   [&reformatted] { runProcess(reformatted.korvel({"lp", "bench", "il", "4", "fm"}), reformatted.work()); }});
    all.push_back({"start-up, a long format log", "trivial C++ program", Measure::MILLISECONDS, 1.5,
                   [&logged] { return runProcess(logged.korvel({}), logged.work()); }, trivial,
                   [&logged] { logged.settleCache(true); }, 1, [&logged] {
                       runProcess(logged.korvel({"lp", "part", "il", "4", "fm"}), logged.work());
                       // One record a track of the part, none folded into the snapshot.
                       const Drive& drive = logged.drive();
                       const std::uint64_t records = std::uint64_t{drive.cylinders - logged.partStart()} * drive.heads;
                       if (std::filesystem::file_size(logged.image() + ".format-log") != records * LOG_RECORD_BYTES) {
                           throw std::runtime_error("the format log does not hold the part's records");
                       }
                   }});
    // Every run changes every track's format, turning the drive between interleaves 3 and 4, so
    // that each logs a pass and folds the log as it ends.
    const auto interleave = std::make_shared<unsigned>(3);
    all.push_back({"fm, a new interleave", "pwrite of zeros", Measure::PER_TRACK, 1.0,
                   [&reformatted, interleave] {
                       *interleave = *interleave == 3 ? 4 : 3;
                       return runProcess(reformatted.korvel({"lp", "bench", "il", std::to_string(*interleave), "fm"}),
                                         reformatted.work());
                   },
                   [&reformatted] { return runProcess(reformatted.floor("write-zeros"), reformatted.work()); },
                   filled(reformatted, true), 1,
                   [&reformatted, interleave] {
                       runProcess(reformatted.korvel({"lp", "bench", "fm"}), reformatted.work());
                       *interleave = 3;
                   }});
    all.push_back({"terminal nt", "the same run headless", Measure::PER_TRACK, 1.2,
                   [&m] { return ProcessCost{bench::runInTmux(m.korvelInTerminal({"lp", "passes", "nt"}), m.work())}; },
                   program({"lp", "passes", "nt"}), cached(true), BenchMachine::TERMINAL_PASSES});
    // A format pass reads no key: its frames come from the host clock, a handful in a fast run.
    all.push_back({"terminal fm", "the same run headless", Measure::PER_TRACK, 1.2,
                   [&m] { return ProcessCost{bench::runInTmux(m.korvelInTerminal({"lp", "bench", "fm"}), m.work())}; },
                   program({"lp", "bench", "fm"}), filled(m, true)});
    all.push_back({"peak RSS, 5-format ft", "the same loop, 5 passes", Measure::PEAK_MEGABYTES, 2.5,
                   program({"lp", "five", "ft"}), floor("format-test", 5), filled(m, true)});
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned pairs = 5;
    Drive drive;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pairs" && i + 1 < argc) {
            pairs = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (argument == "--drive" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &drive.cylinders, &drive.heads) != 2) return 2;
        } else {
            wanted.push_back(argument);
        }
    }
    try {
        const BenchMachine machine(drive);
        const BenchMachine fresh(drive);
        const BenchMachine reformatted(drive);
        const BenchMachine logged(drive);
        std::printf("%u x %u drive, %u tracks, %.1f MB; medians of %u interleaved pairs\n", drive.cylinders, drive.heads,
                    drive.tracks(), static_cast<double>(drive.bytes()) / 1e6, pairs);
        std::printf("%-24s %16s   %-28s %16s %7s %6s\n", "run", "KORVEL", "floor", "", "ratio", "goal");
        for (const Row& row : rows(machine, fresh, reformatted, logged)) {
            if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), row.name) == wanted.end()) continue;
            const Measured measured = measureRow(row, pairs);
            const double ratio = measured.program / measured.floor;
            std::printf("%-24s %16s   %-28s %16s %7.2f %5s%.1f %s\n", row.name.c_str(),
                        shown(measured.program, row.measure, drive.tracks() * row.passes).c_str(), row.floorName.c_str(),
                        shown(measured.floor, row.measure, drive.tracks() * row.passes).c_str(), ratio, "<=", row.goal,
                        ratio <= row.goal ? "met" : "NOT MET");
            std::fflush(stdout);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_whole_process: %s\n", failure.what());
        return 1;
    }
    return 0;
}
