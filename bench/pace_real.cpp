// `korvel --pace real` against the wall clock: a verify run of AT type 1 (306 cylinders, 4 heads,
// interleave 3; 1200 tracks take 85 s of the drive's time) is recorded at the poll after its
// elapsed time was last shown, and the elapsed time the screen shows then is set against the wall
// time from the start of the process to the moment the record reached the screen file.
//   bench_pace_real [--pace N]      (real by default; N runs it N times faster, for a quick look)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

int runAndWait(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string pace = "real";
    if (argc == 3 && std::string(argv[1]) == "--pace") pace = argv[2];
    const std::filesystem::path work = std::filesystem::temp_directory_path() / ("korvel-pace-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    const std::string machine = (work / "machine").string();
    if (runAndWait({KORVEL_MACHINE_BINARY, "init", machine, "--drive0", "1", "--interleave", "3"}) != 0) {
        std::fprintf(stderr, "korvel-machine init failed\n");
        return 1;
    }
    const std::string keys = (work / "keys.txt").string();
    const std::string screen = (work / "screen.txt").string();
    std::ofstream(keys) << "ALT-T F5 F1 SNAP:1201 BREAK:1\n";

    const Steady::time_point start = Steady::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0) _exit(127);
        execl(KORVEL_BINARY, KORVEL_BINARY, "--headless", "--machine", machine.c_str(), "--keys", keys.c_str(), "--screen",
              screen.c_str(), "--pace", pace.c_str(), "--", "il", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The record is written and flushed at the poll: watch for its end.
    double wall = 0;
    while (true) {
        if (contents(screen).find("\n--\n") != std::string::npos) {
            wall = std::chrono::duration<double>(Steady::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "korvel ended before its record\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = 0;
    waitpid(child, &status, 0);

    std::istringstream lines(contents(screen));
    std::string line;
    for (int row = 0; row <= 19 && std::getline(lines, line); ++row) {
    }
    unsigned hours = 0;
    double minutes = 0;
    if (std::sscanf(line.c_str(), " ELAPSED TIME = %u HRS. %lf MINS.", &hours, &minutes) != 2) {
        std::fprintf(stderr, "no elapsed time in: %s\n", line.c_str());
        return 1;
    }
    const double elapsed = (hours * 60 + minutes) * 60;
    std::filesystem::remove_all(work);
    const double scale = pace == "real" ? 1 : std::stod(pace);
    std::printf("--pace %s: elapsed on the screen %.1f s (whole seconds), wall clock %.2f s%s, ratio %.4f (goal: within 2%%)\n",
                pace.c_str(), elapsed, wall, scale == 1 ? "" : " (times N)", elapsed / (wall * scale));
    return 0;
}
