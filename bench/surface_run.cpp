// Whole surface runs of the built program, headless from the command line, over a 1024 x 16 x 17
// drive (16384 tracks, a 142.6 MB image), each next to the plain loop over the same image file that
// is its floor: one pread of a track for a verify, a pread and a pwrite of the same 8704 bytes for
// the read/write test, one pwrite for a format pass. The format runs both on a warm and on a cold
// page cache. Counters: the run's and the floor's microseconds per track, their ratio, and the same
// with the start-up and quit of the program (a run that tests nothing) taken off.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr unsigned CYLINDERS = 1024;
constexpr unsigned HEADS = 16;
constexpr unsigned TRACKS = CYLINDERS * HEADS;
constexpr std::size_t TRACK_BYTES = 17 * 512;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program to its end with its output discarded; its exit status.
int run(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
        if (::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A machine with one 1024 x 16 drive formatted at interleave 3, a working directory (drive C:)
// holding the drive parameters the runs load with "lp bench" (1024 cylinders, 16 heads, 17
// sectors, interleave 3, one format and one verify), and a key script that quits at the main menu.
class BenchMachine {
public:
    BenchMachine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-surface-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        machine_ = root_ + "/machine";
        work_ = root_ + "/work";
        std::filesystem::create_directory(work_);
        if (run({KORVEL_MACHINE_BINARY, "init", machine_, "--drive0", "1024x16", "--interleave", "3"}, root_) != 0) {
            throw std::runtime_error("korvel-machine init failed");
        }
        std::array<std::uint8_t, 40> parameters{};
        auto word = [&](std::size_t offset, unsigned value) {
            parameters[offset] = static_cast<std::uint8_t>(value & 0xFF);
            parameters[offset + 1] = static_cast<std::uint8_t>(value >> 8);
        };
        parameters[1] = 1;  // retries off, as after start-up
        parameters[2] = 1;
        word(3, 17);          // sectors per track
        word(7, 1);           // formats
        word(9, 1);           // verifies per format
        word(11, 3);          // interleave
        word(15, CYLINDERS);
        word(17, HEADS);
        word(19, CYLINDERS - 1);  // landing zone
        word(21, 0xFFFF);         // no write precompensation
        word(23, 1);              // drive type
        std::ofstream(work_ + "/BENCH.DPR", std::ios::binary)
            .write(reinterpret_cast<const char*>(parameters.data()), parameters.size());
        std::ofstream(root_ + "/quit.keys") << "F8\n";

        // A bad-track file (identification, list, filler) of 69 tracks spread over the drive,
        // loaded with "lb listed": the most a run can start with and still go on.
        std::string image(90, ' ');
        for (const std::size_t fieldEnd : {10u, 32u, 44u, 88u}) image.replace(fieldEnd, 2, "\r\n");  // empty fields
        std::string list;
        for (unsigned k = 0; k < 69; ++k) {
            std::string slot(11, ' ');
            const std::string head = std::to_string(k % HEADS);
            const std::string cylinder = std::to_string(7 + 14 * k);
            slot.replace(0, head.size(), head);
            slot.replace(2, 2, "\r\n");
            slot.replace(4, cylinder.size(), cylinder);
            slot.replace(9, 2, "\r\n");
            list += slot;
        }
        list += '\xFF';
        list.resize(898, ' ');
        list += "\r\n";
        image += list + std::string(10, ' ');
        std::ofstream(work_ + "/LISTED.BTK", std::ios::binary) << image;
    }
    ~BenchMachine() { std::filesystem::remove_all(root_); }

    std::string image() const { return machine_ + "/drive0.img"; }

    // The program's time for `korvel --headless -- lp bench WORDS...`, to its quit.
    double korvel(const std::vector<std::string>& words) const {
        std::vector<std::string> arguments{KORVEL_BINARY, "--headless", "--machine", machine_,
                                           "--keys", root_ + "/quit.keys", "--", "lp", "bench"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        const auto start = Clock::now();
        if (run(arguments, work_) != 0) throw std::runtime_error("korvel did not quit cleanly");
        return secondsSince(start);
    }

    // Writes the image's dirty pages out and drops the image from the page cache.
    void dropCache() const {
        const int fd = ::open(image().c_str(), O_RDWR);
        ::fsync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }

private:
    std::string root_;
    std::string machine_;
    std::string work_;
};

BenchMachine& benchMachine() {
    static BenchMachine machine;
    return machine;
}

enum class Floor { READ, READ_WRITE, WRITE };

// Writing the whole image in page-aligned 1 MiB pieces: what a format costs when no partial page
// has to be read first.
double alignedWriteLoop(const BenchMachine& machine) {
    constexpr std::size_t PIECE = 1 << 20;
    const int fd = ::open(machine.image().c_str(), O_RDWR);
    std::vector<std::uint8_t> piece(PIECE, 0);
    const off_t size = static_cast<off_t>(TRACKS) * static_cast<off_t>(TRACK_BYTES);
    const auto start = Clock::now();
    for (off_t offset = 0; offset < size; offset += static_cast<off_t>(PIECE)) {
        const std::size_t bytes = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(PIECE), size - offset));
        if (::pwrite(fd, piece.data(), bytes, offset) != static_cast<ssize_t>(bytes)) throw std::runtime_error("short write");
    }
    const double seconds = secondsSince(start);
    ::close(fd);
    return seconds;
}

// The plain loop over the image, track by track in CHS order.
double floorLoop(const BenchMachine& machine, Floor floor) {
    const int fd = ::open(machine.image().c_str(), O_RDWR);
    std::vector<std::uint8_t> track(TRACK_BYTES, 0);
    const auto start = Clock::now();
    for (unsigned t = 0; t < TRACKS; ++t) {
        const off_t offset = static_cast<off_t>(t) * static_cast<off_t>(TRACK_BYTES);
        if (floor != Floor::WRITE && ::pread(fd, track.data(), TRACK_BYTES, offset) != static_cast<ssize_t>(TRACK_BYTES)) {
            throw std::runtime_error("short read");
        }
        if (floor != Floor::READ && ::pwrite(fd, track.data(), TRACK_BYTES, offset) != static_cast<ssize_t>(TRACK_BYTES)) {
            throw std::runtime_error("short write");
        }
    }
    const double seconds = secondsSince(start);
    ::close(fd);
    return seconds;
}

void surfaceRun(benchmark::State& state, std::vector<std::string> words, Floor floor, bool cold) {
    const BenchMachine& machine = benchMachine();
    // Start-up, loading the parameters and quitting, with no run: the quickest of three.
    double startUp = machine.korvel({});
    for (int i = 0; i < 2; ++i) startUp = std::min(startUp, machine.korvel({}));
    if (!cold) floorLoop(machine, Floor::READ);  // the image in the page cache
    double runTotal = 0;
    double floorTotal = 0;
    double alignedTotal = 0;
    for (auto _ : state) {
        if (cold) {
            machine.dropCache();
            alignedTotal += alignedWriteLoop(machine);
            machine.dropCache();
        }
        const double floorSeconds = floorLoop(machine, floor);
        if (cold) machine.dropCache();
        const double runSeconds = machine.korvel(words);
        state.SetIterationTime(runSeconds);
        runTotal += runSeconds;
        floorTotal += floorSeconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double perTrack = 1e6 / TRACKS / iterations;
    state.counters["run_us_per_track"] = runTotal * perTrack;
    state.counters["floor_us_per_track"] = floorTotal * perTrack;
    state.counters["ratio"] = runTotal / floorTotal;
    state.counters["net_run_us_per_track"] = (runTotal - startUp * iterations) * perTrack;
    state.counters["net_ratio"] = (runTotal - startUp * iterations) / floorTotal;
    state.counters["startup_ms"] = startUp * 1e3;
    if (cold) state.counters["aligned_write_us_per_track"] = alignedTotal * perTrack;
}

void nonDestructiveVerify(benchmark::State& state) { surfaceRun(state, {"nt"}, Floor::READ, false); }
// Every track is looked up in the list of 69 before it is verified.
void nonDestructiveVerifyWith69Listed(benchmark::State& state) {
    surfaceRun(state, {"lb", "listed", "nt"}, Floor::READ, false);
}
void destructiveReadWrite(benchmark::State& state) { surfaceRun(state, {"dt"}, Floor::READ_WRITE, false); }
void formatDriveWarm(benchmark::State& state) { surfaceRun(state, {"fm"}, Floor::WRITE, false); }
void formatDriveCold(benchmark::State& state) { surfaceRun(state, {"fm"}, Floor::WRITE, true); }

BENCHMARK(nonDestructiveVerify)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(nonDestructiveVerifyWith69Listed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(destructiveReadWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(formatDriveWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(formatDriveCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
