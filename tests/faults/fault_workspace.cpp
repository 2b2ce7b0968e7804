/*
 * Builds on disk the starting state for the fault suites and turns table entries into commands to
 * run on it. makeFaultWorkspace generates the drive's data, has makeMachine put it into a raw
 * image or a container file, then runs the program once with scripted keys so that it saves its
 * own files. Both report failure as text, with an empty string for success, and stop at the first
 * failure. operationCommand prepares a command without running it, so the caller decides how to
 * run and cut it.
 */
#include "faults/fault_workspace.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/file_tree.h"
#include "support/image_readers.h"
#include "support/korvel_process.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// The block of a dynamic VHD that qemu-img makes.
constexpr std::size_t VHD_BLOCK_BYTES = std::size_t{2} << 20;

// Each 512-byte sector starts `seed` higher than the one before, modulo 256, so misplaced sectors
// show: with seed 7, byte 512 is 1 * 7 + 512 = 519, stored as 7; with seed 13 it is 13.
std::string patterned(std::size_t bytes, unsigned seed) {
    std::string image(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) image[i] = static_cast<char>((i / 512) * seed + i);
    return image;
}

// Makes the machine m/ of the workspace, its drive's data `data` in `container`.
std::string makeMachine(const std::string& at, const std::string& geometry, const std::string& data, const DriveContainer& container) {
    const std::string source = at + "/first.img";
    std::ofstream(source, std::ios::binary) << data;
    // A container's data may pass through a temporary machine, "made", because "m" is then created
    // by attach.
    const std::string machine = at + (container.exportAs == nullptr ? "/m" : "/made");
    std::vector<std::vector<std::string>> commands;
    if (!container.sparse) {
        commands.push_back({KORVEL_MACHINE_BINARY, "init", machine, "--drive0", geometry});
        commands.push_back({KORVEL_MACHINE_BINARY, "import", machine, source, "--geometry", geometry, "--interleave", "3"});
    }
    if (container.exportAs != nullptr) {
        const std::string file = at + "/" + container.file;
        if (container.sparse) {
            // force_size=on keeps the exact byte count, where qemu-img would otherwise round the
            // size to a CHS geometry of its own.
            commands.push_back({hostProgram("qemu-img"), "convert", "-f", "raw", "-O", "vpc", "-o", "subformat=dynamic,force_size=on", source, file});
        } else {
            commands.push_back({KORVEL_MACHINE_BINARY, "export", machine, file, "--as", container.exportAs});
        }
        commands.push_back({KORVEL_MACHINE_BINARY, "attach", at + "/m", file, "--geometry", geometry, "--interleave", "3"});
    }
    // The order matters: each command reads what an earlier one made, so the first failure ends
    // the setup.
    for (const std::vector<std::string>& command : commands) {
        const ProcessResult made = runProcess(command, at);
        if (made.exitStatus != 0) return command[0] + " " + command[1] + ": " + made.standardError;
    }
    fs::remove(source);
    if (container.exportAs == nullptr) return {};
    fs::remove_all(machine);
    // The file named from the machine directory, wherever the workspace is copied.
    const std::string description = fileBytes(at + "/m/machine.txt");
    const std::string key = "drive0.image = ";
    const std::size_t line = description.find(key);
    if (line == std::string::npos) return "machine.txt names no image";
    const std::size_t end = description.find('\n', line);
    // The description was read whole before this stream truncates the file. Just the value after
    // the key changes, for example to "../disk.vhd"; the lines around it are kept.
    std::ofstream(at + "/m/machine.txt", std::ios::binary)
        << description.substr(0, line) + key + "../" + container.file + description.substr(end);
    return {};
}

}  // namespace

const DriveContainer OWN_IMAGE{"own_image", nullptr, nullptr, false};
const std::vector<DriveContainer> ATTACHED_CONTAINERS = {
    {"fixed_vhd", "vhd", "disk.vhd", false},
    {"dynamic_vhd", "vhd-dynamic", "disk.vhd", false},
    {"sparse_dynamic_vhd", "vhd-dynamic", "disk.vhd", true},
    {"hdi", "hdi", "disk.hdi", false},
};

// True for "vhd" and "vhd-dynamic", false for "hdi". The null test comes first because a
// std::string cannot be built from nullptr.
bool DriveContainer::vhd() const { return exportAs != nullptr && std::string(exportAs).starts_with("vhd"); }

std::string makeFaultWorkspace(const std::string& at, unsigned cylinders, unsigned heads, const DriveContainer& container) {
    fs::create_directories(at + "/c");
    const std::string geometry = std::to_string(cylinders) + "x" + std::to_string(heads);
    // 17 sectors of 512 bytes per track: 306 x 4 gives 10,653,696 bytes.
    const std::size_t bytes = std::size_t{cylinders} * heads * 17 * 512;
    std::string data = patterned(bytes, 7);
    if (container.sparse) {
        // Clears blocks 1, 3, 5 and so on. At 306 x 4 block 5 starts at 10,485,760 and has 167,936
        // bytes left, so the min keeps the fill inside the string.
        for (std::size_t from = VHD_BLOCK_BYTES; from < bytes; from += 2 * VHD_BLOCK_BYTES) {
            std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(from), std::min(VHD_BLOCK_BYTES, bytes - from), '\0');
        }
    }
    std::ofstream(at + "/disk.img", std::ios::binary) << patterned(bytes, 13);
    std::ofstream(at + "/out.img", std::ios::binary) << std::string(5000, 'o');
    std::ofstream(at + "/map.svg", std::ios::binary) << "<svg/>\n";
    if (std::string made = makeMachine(at, geometry, data, container); !made.empty()) return made;
    const KorvelRun seeded =
        runKorvel({.machine = at + "/m",
                   .keys = "\"M0\" RET \"S0\" RET F1 F6 \"5\" RET ESC F2 F1 \"3,120\" RET \"1,7\" RET ESC ALT-S "
                           "F4 F4 \"keep\" RET F1 \"MK\" RET \"SK\" RET F2 F3 ESC F8",
                   .tail = {"ea"},
                   .workingDirectory = at + "/c"});
    if (seeded.exitStatus != 0) return "the run that saves the files: " + seeded.standardError;
    // Exit status 0 is not enough: a save that fails can show its error on the screen and still
    // let the run end with 0.
    for (const char* name : {"c/LOG0.BTK", "c/KEEP.BTK", "c/KEEP.DPR", "c/KEEP.ELG", "m/b/ARCHV.BTK"}) {
        if (!fs::exists(at + "/" + name)) return std::string(name) + " was not made";
    }
    return {};
}

// A non-empty `tool` selects korvel-machine, and tail and keys are then unused. The import's
// geometry is fixed, so disk.img fits it when the workspace was made as 306 x 4.
const std::vector<WorkspaceOperation> CUT_OPERATIONS = {
    {"fm", {"il", "4", "fm"}, "F8", {}, true},
    {"ft", {"il", "5", "np", "1", "ft"}, "F8", {}, true},
    {"dt", {"dt"}, "F8", {}, true},
    {"save", {}, "RET F1 F6 \"7\" RET ESC F4 F4 \"keep\" RET F2 ESC F8", {}, false},
    {"drive_log_write_back", {"ea"}, "F2 F1 \"2,9\" RET ESC F8", {}, false},
    {"export", {}, "", {"export", "@/m", "@/out.img"}, false},
    {"import", {}, "", {"import", "@/m", "@/disk.img", "--geometry", "306x4", "--interleave", "2"}, false},
};

std::string testName(const ContainerOperation& c) {
    const std::string name = c.operation.name;
    return c.container.exportAs == nullptr ? name : name + "_" + c.container.name;
}

// Seven operations on the own image plus three formatting ones on each of four containers give 19
// cases.
std::vector<ContainerOperation> cutOperationsOnEachContainer() {
    std::vector<ContainerOperation> all;
    for (const WorkspaceOperation& operation : CUT_OPERATIONS) all.push_back({operation, OWN_IMAGE});
    for (const DriveContainer& container : ATTACHED_CONTAINERS) {
        for (const WorkspaceOperation& operation : CUT_OPERATIONS) {
            if (operation.formats) all.push_back({operation, container});
        }
    }
    return all;
}

WorkspaceCommand operationCommand(const WorkspaceOperation& operation, const std::string& at, const std::string& keysFile) {
    if (!operation.tool.empty()) {
        WorkspaceCommand command{{KORVEL_MACHINE_BINARY}, at};
        // Words are taken by value because "@" is replaced in the copy: "@/m" becomes `at` + "/m",
        // and the shared table stays unchanged.
        for (std::string word : operation.tool) {
            if (word.starts_with("@")) word = at + word.substr(1);
            command.arguments.push_back(word);
        }
        return command;
    }
    // The temporary stream closes at the end of this statement, so the script is complete before
    // the caller can start the program.
    std::ofstream(keysFile) << operation.keys;
    WorkspaceCommand command{{KORVEL_BINARY, "--headless", "--machine", at + "/m", "--keys", keysFile, "--"}, at + "/c"};
    command.arguments.insert(command.arguments.end(), operation.tail.begin(), operation.tail.end());
    return command;
}

}  // namespace korvel
