#include "faults/fault_workspace.h"

#include <filesystem>
#include <fstream>

#include "support/korvel_process.h"

namespace korvel {

namespace {

std::string patterned(std::size_t bytes, unsigned seed) {
    std::string image(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<char>((i / 512) * seed + i);
    return image;
}

}  // namespace

std::string makeFaultWorkspace(const std::string& at, unsigned cylinders, unsigned heads) {
    namespace fs = std::filesystem;
    fs::create_directories(at + "/c");
    const std::string geometry = std::to_string(cylinders) + "x" + std::to_string(heads);
    const std::size_t bytes = std::size_t{cylinders} * heads * 17 * 512;
    std::ofstream(at + "/first.img", std::ios::binary) << patterned(bytes, 7);
    std::ofstream(at + "/disk.img", std::ios::binary) << patterned(bytes, 13);
    std::ofstream(at + "/out.img", std::ios::binary) << std::string(5000, 'o');
    std::ofstream(at + "/map.svg", std::ios::binary) << "<svg/>\n";
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{KORVEL_MACHINE_BINARY, "init", at + "/m", "--drive0", geometry},
          std::vector<std::string>{KORVEL_MACHINE_BINARY, "import", at + "/m", at + "/first.img", "--geometry", geometry,
                                   "--interleave", "3"}}) {
        const ProcessResult made = runProcess(command, at);
        if (made.exitStatus != 0) return command[1] + ": " + made.standardError;
    }
    fs::remove(at + "/first.img");
    const KorvelRun seeded =
        runKorvel({.machine = at + "/m",
                   .keys = "\"M0\" RET \"S0\" RET F1 F6 \"5\" RET ESC F2 F1 \"3,120\" RET \"1,7\" RET ESC ALT-S "
                           "F4 F4 \"keep\" RET F1 \"MK\" RET \"SK\" RET F2 F3 ESC F8",
                   .tail = {"ea"},
                   .workingDirectory = at + "/c"});
    if (seeded.exitStatus != 0) return "the run that saves the files: " + seeded.standardError;
    for (const char* name : {"c/LOG0.BTK", "c/KEEP.BTK", "c/KEEP.DPR", "c/KEEP.ELG", "m/b/ARCHV.BTK"}) {
        if (!fs::exists(at + "/" + name)) return std::string(name) + " was not made";
    }
    return {};
}

const std::vector<WorkspaceOperation> CUT_OPERATIONS = {
    {"fm", {"il", "4", "fm"}, "F8", {}, true},
    {"ft", {"il", "5", "np", "1", "ft"}, "F8", {}, true},
    {"dt", {"dt"}, "F8", {}, true},
    {"save", {}, "RET F1 F6 \"7\" RET ESC F4 F4 \"keep\" RET F2 ESC F8", {}, false},
    {"drive_log_write_back", {"ea"}, "F2 F1 \"2,9\" RET ESC F8", {}, false},
    {"export", {}, "", {"export", "@/m", "@/out.img"}, false},
    {"import", {}, "", {"import", "@/m", "@/disk.img", "--geometry", "306x4", "--interleave", "2"}, false},
};

WorkspaceCommand operationCommand(const WorkspaceOperation& operation, const std::string& at, const std::string& keysFile) {
    if (!operation.tool.empty()) {
        WorkspaceCommand command{{KORVEL_MACHINE_BINARY}, at};
        for (std::string word : operation.tool) {
            if (word.starts_with("@")) word = at + word.substr(1);
            command.arguments.push_back(word);
        }
        return command;
    }
    std::ofstream(keysFile) << operation.keys;
    WorkspaceCommand command{{KORVEL_BINARY, "--headless", "--machine", at + "/m", "--keys", keysFile, "--"}, at + "/c"};
    command.arguments.insert(command.arguments.end(), operation.tail.begin(), operation.tail.end());
    return command;
}

}  // namespace korvel
