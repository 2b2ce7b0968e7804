// Reads a format-state snapshot and a format log of any bytes, as a user's damaged files would be:
// decoded and replayed in memory, then opened as an image's own files on disk, a track formatted
// and the image closed and opened again. No snapshot or log may make the image layer read or
// write outside its records, and what was formatted must come back. The first byte chooses the
// drive, whether the files are sealed (the snapshot given the drive's header and both given
// their checksums, so that hostile track records get past them) and whether the log's bytes are
// repeated until the log is full (the state a run killed inside the snapshot rewrite leaves); the
// next two say where the snapshot ends and the log begins.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/host/image_file.h"
#include "platform/pc/disk_format_state.h"

namespace {

using namespace korvel;

constexpr pc::DiskGeometry DRIVES[] = {{3, 2, 17}, {32, 4, 17}, {1, 2, 1}};
// The log's room on these drives (4096 records, the least an image gives its log), and a little over.
constexpr std::size_t FULL_LOG_BYTES = 4097 * pc::FormatLogRecord::SIZE;

// A directory made once, on a tmpfs where there is one (each fold syncs the snapshot), with one
// image of each drive in it.
const std::string& imageDirectory() {
    static const std::string directory = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "korvel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        for (std::size_t d = 0; d < std::size(DRIVES); ++d) {
            if (!host::ImageFile::create(pattern + "/drive" + std::to_string(d) + ".img", DRIVES[d], 1)) __builtin_trap();
        }
        return pattern;
    }();
    static const int removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(imageDirectory(), ignored);
    });
    (void)removedAtExit;
    return directory;
}

void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t drive = (data[0] & 0x3F) % std::size(DRIVES);
    const bool sealed = (data[0] & 0x40) != 0;
    const bool fillLog = (data[0] & 0x80) != 0;
    const pc::DiskGeometry& geometry = DRIVES[drive];
    const std::span<const std::uint8_t> rest(data + 3, size - 3);
    const std::size_t split = std::min<std::size_t>(data[1] | (data[2] << 8), rest.size());
    std::vector<std::uint8_t> snapshot(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(split));
    std::vector<std::uint8_t> log(rest.begin() + static_cast<std::ptrdiff_t>(split), rest.end());
    if (sealed) {
        // The bytes as track records of a snapshot written as the program writes one, and as log
        // records (a track number, then a track record) each with its checksum.
        snapshot.resize(geometry.tracks() * pc::TrackFormat::SIZE);
        std::vector<pc::TrackFormat> records;
        for (std::size_t at = 0; at < snapshot.size(); at += pc::TrackFormat::SIZE) {
            records.push_back(pc::TrackFormat::fromBytes(std::span(snapshot).subspan(at).first<pc::TrackFormat::SIZE>()));
        }
        snapshot = pc::encodeFormatState(geometry, records);
        for (std::size_t at = 0; at + pc::FormatLogRecord::SIZE <= log.size(); at += pc::FormatLogRecord::SIZE) {
            const std::span<const std::uint8_t> bytes = std::span(log).subspan(at);
            const auto record = pc::FormatLogRecord::of(readLittleEndian32(bytes),
                                                        pc::TrackFormat::fromBytes(bytes.subspan<4, pc::TrackFormat::SIZE>()));
            std::copy(record.bytes().begin(), record.bytes().end(), log.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
    if (fillLog && !log.empty()) {
        while (log.size() < FULL_LOG_BYTES) log.insert(log.end(), log.begin(), log.begin() + std::min(log.size(), FULL_LOG_BYTES - log.size()));
    }

    // In memory: a snapshot decodes whole or not at all; the replay stops within the log.
    std::vector<pc::TrackFormat> tracks(geometry.tracks());
    const auto decoded = pc::decodeFormatState(snapshot, geometry);
    if (!decoded && decoded.problem().problem.empty()) __builtin_trap();
    if (decoded) tracks = *decoded;
    if (tracks.size() != geometry.tracks()) __builtin_trap();
    if (pc::replayFormatLog(log, tracks) * pc::FormatLogRecord::SIZE > log.size()) __builtin_trap();

    // On disk, as the image's own files.
    const std::string image = imageDirectory() + "/drive" + std::to_string(drive) + ".img";
    writeFile(host::ImageFile::statePath(image), snapshot);
    writeFile(host::ImageFile::logPath(image), log);
    const auto formatted = pc::TrackFormat::interleaved(0, 0, geometry.sectorsPerTrack, 1);
    {
        auto outcome = host::ImageFile::open(image, geometry);
        if (!outcome) {
            if (decoded || outcome.problem().problem.empty()) __builtin_trap();  // a good snapshot always opens
            return 0;
        }
        const auto opened = std::move(*outcome);
        for (std::uint32_t t = 0; t < geometry.tracks(); ++t) (void)opened->track(t).places(0, 0);
        opened->setTrack(geometry.tracks() - 1, pc::TrackFormat{});
        opened->setTrack(0, formatted);
    }
    // Closed, the image holds what was formatted, in a snapshot that opens.
    const auto reopened = host::ImageFile::open(image, geometry).value_or(nullptr);
    if (!reopened || !(reopened->track(0) == formatted) || !(reopened->track(geometry.tracks() - 1) == pc::TrackFormat{})) {
        __builtin_trap();
    }
    return 0;
}
