/*
 * Draws one drive's surface as an SVG file from the words after `map`. The words, the drive
 * number, the optional track list and the machine are read in turn, and the first problem ends the
 * run. The picture is built whole in memory, and only the last call touches the output file.
 */
#include "drive_map.h"

#include <filesystem>

#include "command_words.h"
#include "machine_drive.h"
#include "platform/host/host_file.h"
#include "surface_map.h"
#include "track_list_file.h"

namespace korvel::tools {

Outcome<Done> mapDrive(const std::vector<std::string>& words) {
    const auto read =
        KORVEL_TRY(readCommandWords(words, {"map", {"the machine directory", "the SVG file to write"}, {"--drive", "--list"}, {}}));
    const unsigned drive = KORVEL_TRY(driveOption(read));
    const std::string& directory = read.positional[0];
    std::vector<pc::TrackPlace> listed;
    if (const std::string* list = read.option("--list")) listed = KORVEL_TRY(readTrackListFile(*list));
    const auto loaded = KORVEL_TRY(loadMachineDrive(directory, drive));
    host::MachineDirectory& machine = *loaded.machine;
    const pc::DriveDescription& described = *loaded.drive;
    const pc::DiskGeometry& geometry = described.geometry;
    // With an error code the call does not throw: a failure gives an empty path. Resolving the
    // path turns "." into the directory's real name; where no name is left, as for "/", the title
    // uses the word as typed.
    std::error_code code;
    const std::string name = std::filesystem::weakly_canonical(directory, code).filename().string();
    const std::string title = "KORVEL " + (name.empty() ? directory : name) + ", drive " + std::to_string(drive) + " (" +
                              (drive == 0 ? "80h" : "81h") + "): " + std::to_string(geometry.cylinders) + " cylinders, " +
                              std::to_string(geometry.heads) + " heads, " + std::to_string(geometry.sectorsPerTrack) +
                              " sectors per track, CMOS type " + std::to_string(described.cmosType);
    // An empty last field stands for no list.
    const std::string svg = surfaceMapSvg({title, machine.image(drive), machine.defects(drive), std::move(listed),
                                           read.has("--list") ? *read.option("--list") : std::string()});
    return host::replaceFileWhole(read.positional[1], {std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size())});
}

}  // namespace korvel::tools
