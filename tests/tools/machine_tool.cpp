#include "machine_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel {

void expectRefused(const std::vector<std::string>& arguments, const char* message, const std::string& workingDirectory) {
    std::string command;
    for (const auto& word : arguments) command += word + " ";
    const ProcessResult result = tool(arguments, workingDirectory);
    EXPECT_EQ(result.exitStatus, 2) << command;
    EXPECT_NE(result.standardError.find(message), std::string::npos) << command << "gave: " << result.standardError;
}

nlohmann::json showJson(const std::string& directory) {
    const ProcessResult shown = tool({"show", directory, "--json"}, "/");
    EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
    nlohmann::json doc = nlohmann::json::parse(shown.standardOutput, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << shown.standardOutput;
    return doc.is_discarded() ? nlohmann::json{{"drives", {nullptr, nullptr}}} : doc;
}

std::string hostProgram(const std::string& name) {
    const ProcessResult found = runProcess({"/bin/sh", "-c", "command -v " + name}, "/");
    return found.exitStatus == 0 ? found.standardOutput.substr(0, found.standardOutput.find('\n')) : std::string();
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

unsigned killTrials() {
    const char* asked = std::getenv("KORVEL_FAULT_TRIALS");
    return asked != nullptr && std::atoi(asked) > 0 ? static_cast<unsigned>(std::atoi(asked)) : 12;
}

std::optional<LibvhdiRead> readWithLibvhdi(const std::string& vhd, const std::string& workingDirectory, std::string& skip) {
    // Debian's binding is built for the system's own Python, whatever python3 comes first on the PATH.
    const std::string python = "/usr/bin/python3";
    const std::string out = workingDirectory + "/libvhdi.out";
    const ProcessResult run = runProcess(
        {python, "-c",
         "import sys, pyvhdi\n"
         "f = pyvhdi.file(); f.open(sys.argv[1])\n"
         "open(sys.argv[2], 'wb').write(f.read_buffer(f.get_media_size()))\n"
         "print(f.get_disk_type())\n",
         vhd, out},
        workingDirectory);
    if (run.exitStatus != 0 && run.standardError.find("No module named 'pyvhdi'") != std::string::npos) {
        skip = "libvhdi's Python binding is not installed (Debian python3-libvhdi)";
        return std::nullopt;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.standardError;
    LibvhdiRead read{run.standardOutput.substr(0, run.standardOutput.find('\n')), fileBytes(out)};
    std::filesystem::remove(out);
    return read;
}

}  // namespace korvel
