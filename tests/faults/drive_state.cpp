/*
 * Reads drive 0 of a machine into track formats and sector data, and compares three such states
 * track by track. readDrive finds the image through machine.txt and opens it read-only;
 * tracksBeforeOrAfter then pairs the format of a track with its slice of the data. Both rely on
 * the track number being the index into the formats and the multiplier for the data offset.
 */
#include "faults/drive_state.h"

#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/host/image_file.h"
#include "platform/host/machine_directory.h"
#include "platform/pc/machine_description.h"

namespace korvel {

namespace {

// A track takes the same room in the data whatever its format, so track t starts at t *
// TRACK_BYTES.
constexpr std::size_t TRACK_BYTES = pc::IMAGE_SECTOR_SLOTS * 512;

std::string_view trackData(const DriveState& drive, std::uint32_t track) {
    const std::size_t from = std::size_t{track} * TRACK_BYTES;
    // substr throws when it starts past the end, so a track beyond short data is given as an empty
    // view. The views point into drive.data and must not outlive it.
    return from >= drive.data.size() ? std::string_view() : std::string_view(drive.data).substr(from, TRACK_BYTES);
}

// Whether each sector of a track holds its old bytes or the run's.
bool sectorsOldOrNew(std::string_view data, std::string_view was, std::string_view becomes) {
    // With equal lengths the substr calls below stay in range. Three empty views pass.
    if (data.size() != was.size() || data.size() != becomes.size()) return false;
    for (std::size_t at = 0; at < data.size(); at += 512) {
        const std::string_view sector = data.substr(at, 512);
        // Sectors are judged one by one: for two sectors going from AA to BB, AB passes, while a
        // sector that is itself part old and part new fails.
        if (sector != was.substr(at, 512) && sector != becomes.substr(at, 512)) return false;
    }
    return true;
}

}  // namespace

pc::TrackFormat withoutBadFlags(const pc::TrackFormat& track) {
    if (!track.isFormatted()) return track;
    std::vector<pc::SectorId> ids;
    for (unsigned i = 0; i < track.sectorCount(); ++i) {
        pc::SectorId id = track.id(i);
        id.flag = format_flag::GOOD;
        ids.push_back(id);
    }
    return pc::TrackFormat::formatted(ids);
}

std::optional<DriveState> readDrive(const std::string& machine, const pc::DiskGeometry& geometry, std::string& problem) {
    const std::string descriptionPath = host::machineFilePath(machine, host::DESCRIPTION_FILE);
    std::ifstream in(descriptionPath, std::ios::binary);
    const auto description = pc::parseMachineDescription(std::string(std::istreambuf_iterator<char>(in), {}), descriptionPath);
    if (!description || !description->drives[0]) {
        problem = description ? "machine.txt has no drive 0" : description.problem().text();
        return std::nullopt;
    }
    const host::DriveFiles files = host::driveFiles(machine, *description->drives[0]);
    const auto opened = files.attached ? host::ImageFile::openAttached(files.image, files.stateBase, geometry, host::ImageAccess::READ_ONLY)
                                       : host::ImageFile::open(files.image, geometry, host::ImageAccess::READ_ONLY);
    if (!opened) {
        problem = opened.problem().text();
        return std::nullopt;
    }
    DriveState drive;
    // Pushed in track order, so tracks[t] is track t.
    for (std::uint32_t t = 0; t < geometry.tracks(); ++t) drive.tracks.push_back((*opened)->track(t));
    if (files.attached) {
        // The data of an attached image is read through ImageFile, which knows its container; the
        // machine's own image below is taken as the raw bytes of the file. The resize comes first
        // because the span sets how much is read.
        drive.data.resize((*opened)->data().size());
        (*opened)->data().read(0, std::span(reinterpret_cast<std::uint8_t*>(drive.data.data()), drive.data.size()));
    } else {
        std::ifstream image(files.image, std::ios::binary);
        drive.data.assign(std::istreambuf_iterator<char>(image), {});
    }
    return drive;
}

std::string tracksBeforeOrAfter(const DriveState& before, const DriveState& after, const DriveState& now,
                                const pc::DiskGeometry& geometry) {
    // Either length will do here; a length that does not suit a track's data shows up in the loop.
    if (now.data.size() != before.data.size() && now.data.size() != after.data.size()) {
        return "the image is " + std::to_string(now.data.size()) + " bytes long";
    }
    for (std::uint32_t t = 0; t < geometry.tracks(); ++t) {
        const pc::TrackFormat& format = now.tracks[t];
        const std::string_view data = trackData(now, t);
        const std::string_view was = trackData(before, t);
        const std::string_view becomes = trackData(after, t);
        const bool oldData = data == was;
        const bool newData = data == becomes;
        const bool oldFormat = format == before.tracks[t];
        // The run's format also counts as new when its sectors are all still flagged good.
        const bool newFormat = format == after.tracks[t] || format == withoutBadFlags(after.tracks[t]);
        // The two sides differ: under the old format the sectors may be a mixture of old and new,
        // but the new format demands the run's data in full. New format over one old sector is
        // therefore a failure.
        if ((oldFormat && sectorsOldOrNew(data, was, becomes)) || (newFormat && newData)) continue;
        return "track " + std::to_string(t) + ": " + (oldFormat ? "its old format" : newFormat ? "the run's format" : "a format neither old nor new") +
               " over " + (oldData ? "its old data" : newData ? "the run's data" : "data neither old nor new");
    }
    return {};
}

}  // namespace korvel
