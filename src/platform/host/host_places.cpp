#include "platform/host/host_places.h"

#include <cstdlib>
#include <filesystem>

#include "platform/host/host_file.h"
#include "platform/pc/dos_path.h"

namespace korvel::host {

namespace {

// A config.txt larger than this is no text an editor made for the program: it is not looked at.
constexpr std::uint64_t LARGEST_CONFIG_LOOKED_AT = 1 << 20;

// An XDG base directory: the variable when it holds an absolute path, else `fallback` under HOME.
std::optional<std::string> baseDirectory(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/') return std::string(value);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') return std::nullopt;
    return std::string(home) + "/" + fallback;
}

}  // namespace

std::optional<std::string> installedDataDirectory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    // KORVEL_DATA_FROM_BIN: the data directory relative to the bin directory, set by the build.
    return (program.parent_path() / KORVEL_DATA_FROM_BIN).lexically_normal().string();
}

std::optional<std::string> userConfigFile() {
    const auto config = baseDirectory("XDG_CONFIG_HOME", ".config");
    return config ? std::optional(*config + "/korvel/config.txt") : std::nullopt;
}

std::optional<std::string> defaultMachineDirectory() {
    const auto data = baseDirectory("XDG_DATA_HOME", ".local/share");
    return data ? std::optional(*data + "/korvel/machine") : std::nullopt;
}

void addInstalledStandIns(HostDirectory& driveC) {
    if (const auto data = installedDataDirectory()) {
        driveC.addStandIn("HLPA.TXT", *data + "/hlpa.txt");
        for (const std::string name : {"prepare.cmd", "verify.cmd"}) {
            driveC.addStandIn(pc::upperCaseName(name), *data + "/" + name, HostDirectory::StandInOpen::FOR_WRITING_UNCHANGED);
        }
    }
    if (const auto config = userConfigFile()) driveC.addStandIn("CONFIG.TXT", *config);
}

std::optional<std::string> configLineEndNotice(const HostDirectory& driveC) {
    const auto path = driveC.hostFile("CONFIG.TXT");
    if (!path) return std::nullopt;
    const auto text = readRegularFile(*path, LARGEST_CONFIG_LOOKED_AT);
    if (!text || text->find('\n') == std::string::npos || text->find('\r') != std::string::npos) return std::nullopt;
    return *path + ": its settings were not read: its lines end in LF alone, and config.txt's must end in CR LF";
}

}  // namespace korvel::host
