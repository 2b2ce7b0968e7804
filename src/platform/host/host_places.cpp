#include "platform/host/host_places.h"

#include <cstdlib>
#include <filesystem>

namespace korvel::host {

namespace {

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
    if (const auto data = installedDataDirectory()) driveC.addStandIn("HLPA.TXT", *data + "/hlpa.txt");
    if (const auto config = userConfigFile()) driveC.addStandIn("CONFIG.TXT", *config);
}

}  // namespace korvel::host
