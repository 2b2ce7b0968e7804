#include "drive_map.h"

#include <filesystem>

#include "command_words.h"
#include "machine_drive.h"
#include "platform/host/host_file.h"
#include "surface_map.h"
#include "track_list_file.h"

namespace korvel::tools {

bool mapDrive(const std::vector<std::string>& words, std::string& problem) {
    const auto read =
        readCommandWords(words, {"map", {"the machine directory", "the SVG file to write"}, {"--drive", "--list"}, {}}, problem);
    if (!read) return false;
    const auto index = driveOption(*read, problem);
    if (!index) return false;
    const std::string& directory = read->positional[0];
    std::vector<pc::TrackPlace> listed;
    if (const std::string* list = read->option("--list")) {
        auto tracks = readTrackListFile(*list, problem);
        if (!tracks) return false;
        listed = std::move(*tracks);
    }
    const auto loaded = loadMachineDrive(directory, *index, problem);
    if (!loaded) return false;
    host::MachineDirectory& machine = *loaded->machine;
    const pc::DriveDescription& drive = *loaded->drive;
    const pc::DiskGeometry& geometry = drive.geometry;
    std::error_code code;
    const std::string name = std::filesystem::weakly_canonical(directory, code).filename().string();
    const std::string title = "KORVEL " + (name.empty() ? directory : name) + ", drive " + std::to_string(*index) + " (" +
                              (*index == 0 ? "80h" : "81h") + "): " + std::to_string(geometry.cylinders) + " cylinders, " +
                              std::to_string(geometry.heads) + " heads, " + std::to_string(geometry.sectorsPerTrack) +
                              " sectors per track, CMOS type " + std::to_string(drive.cmosType);
    const std::string svg = surfaceMapSvg({title, machine.image(*index), machine.defects(*index), std::move(listed),
                                           read->has("--list") ? *read->option("--list") : std::string()});
    const auto written =
        host::replaceFileWhole(read->positional[1], {std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())});
    if (!written) problem = written.problem().text();
    return static_cast<bool>(written);
}

}  // namespace korvel::tools
