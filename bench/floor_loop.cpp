// The floors of the whole-process benchmark: the least a program can do for each run, as a
// process of its own over the same image file. `bench_floor_loop none` is a trivial C++ program
// (the floor of start-up); the others walk the image a track at a time in CHS order, or a
// cylinder at a time for the aligned writes of a format on a cold cache, over the data that
// begins DATA_OFFSET bytes into the file (after a container's header):
//   bench_floor_loop MODE IMAGE TRACKS HEADS [PASSES [DATA_OFFSET]]
// MODE: read, read-write (each track read and written back), write-zeros, aligned-zeros (a
// cylinder a call), format-test (a pass of zero writes, then a read-write pass) and
// aligned-format-test (the same with the zeros a cylinder a call). The modes that write zeros end
// with an fdatasync, as a format run ends with its zeros synced; read-write does not, the
// program's destructive test writing back no byte it read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t TRACK_BYTES = 17 * 512;

bool whole(ssize_t moved, std::size_t length) { return moved == static_cast<ssize_t>(length); }

bool readPass(int fd, off_t data, unsigned tracks, bool rewrite, std::vector<unsigned char>& track) {
    for (unsigned t = 0; t < tracks; ++t) {
        const auto offset = data + static_cast<off_t>(t) * static_cast<off_t>(TRACK_BYTES);
        if (!whole(::pread(fd, track.data(), TRACK_BYTES, offset), TRACK_BYTES)) return false;
        if (rewrite && !whole(::pwrite(fd, track.data(), TRACK_BYTES, offset), TRACK_BYTES)) return false;
    }
    return true;
}

bool zeroPass(int fd, off_t data, unsigned tracks, std::size_t tracksPerCall) {
    const std::vector<unsigned char> zeros(TRACK_BYTES * tracksPerCall, 0);
    for (unsigned t = 0; t < tracks; t += static_cast<unsigned>(tracksPerCall)) {
        const std::size_t bytes = TRACK_BYTES * std::min<std::size_t>(tracksPerCall, tracks - t);
        const auto offset = data + static_cast<off_t>(t) * static_cast<off_t>(TRACK_BYTES);
        if (!whole(::pwrite(fd, zeros.data(), bytes, offset), bytes)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string_view mode = argv[1];
    if (mode == "none") return 0;
    if (argc < 5) return 2;
    const int fd = ::open(argv[2], O_RDWR);
    if (fd < 0) return 1;
    const auto tracks = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    const auto heads = static_cast<std::size_t>(std::strtoul(argv[4], nullptr, 10));
    const unsigned passes = argc > 5 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 1;
    const auto data = static_cast<off_t>(argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 0);
    std::vector<unsigned char> track(TRACK_BYTES);
    bool done = true;
    for (unsigned pass = 0; pass < passes && done; ++pass) {
        if (mode == "read") done = readPass(fd, data, tracks, false, track);
        else if (mode == "read-write") done = readPass(fd, data, tracks, true, track);
        else if (mode == "write-zeros") done = zeroPass(fd, data, tracks, 1);
        else if (mode == "aligned-zeros") done = zeroPass(fd, data, tracks, heads);
        else if (mode == "format-test") done = zeroPass(fd, data, tracks, 1) && readPass(fd, data, tracks, true, track);
        else if (mode == "aligned-format-test") done = zeroPass(fd, data, tracks, heads) && readPass(fd, data, tracks, true, track);
        else return 2;
    }
    if (done && mode != "read" && mode != "read-write") done = ::fdatasync(fd) == 0;
    ::close(fd);
    if (!done) std::fputs("bench_floor_loop: a transfer or its sync failed\n", stderr);
    return done ? 0 : 1;
}
