#include "faults/crash_check.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace korvel {

namespace {

namespace fs = std::filesystem;

// A temporary file of the program or the tool: it may be left by a crash and is nobody's data.
bool temporary(const std::string& name) {
    return name.starts_with(".korvel-") || name.find("/.korvel-") != std::string::npos || name.ends_with(".tmp") ||
           name.ends_with(".part");
}

// A file of the machine directory but its drives A: and B:.
bool ofTheMachine(const std::string& name) {
    return name.starts_with("m/") && !name.starts_with("m/a/") && !name.starts_with("m/b/");
}

// machine.txt's "KEY = VALUE".
std::string machineValue(const std::string& description, const std::string& key) {
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
    }
    return {};
}

const std::string* fileIn(const FileTree& tree, const std::string& name) {
    const auto found = tree.find(name);
    return found == tree.end() ? nullptr : &found->second;
}

// The machine's image, its snapshot and its log, as named by machine.txt.
std::vector<std::string> imageFiles(const std::string& description) {
    const std::string image = "m/" + machineValue(description, "drive0.image");
    return {image, image + ".format", image + ".format-log"};
}

}  // namespace

CrashCheck::CrashCheck(FileTree before, FileTree after, bool formats, pc::DiskGeometry geometry, std::string scratch)
    : before_(std::move(before)), after_(std::move(after)), formats_(formats), geometry_(geometry), scratch_(std::move(scratch)) {
    if (!before_.contains("m/machine.txt") || !after_.contains("m/machine.txt")) {
        problem_ = "no machine.txt before or after the run";
        return;
    }
    if (!formats_) return;
    beforeDrive_ = drive(before_, problem_);
    if (beforeDrive_) afterDrive_ = drive(after_, problem_);
}

std::optional<DriveState> CrashCheck::drive(const FileTree& tree, std::string& problem) const {
    const std::vector<std::string> names = imageFiles(tree.at("m/machine.txt"));
    const std::string root = scratch_ + "/drive";
    fs::remove_all(root);
    for (const std::string& name : names) {
        if (const std::string* bytes = fileIn(tree, name)) {
            fs::create_directories((fs::path(root) / name).parent_path());
            std::ofstream(fs::path(root) / name, std::ios::binary) << *bytes;
        }
    }
    return readDrive(root + "/" + names[0], geometry_, problem);
}

std::string CrashCheck::judge(const FileTree& now) const {
    std::set<std::string> names;
    for (const FileTree* tree : {&before_, &after_, &now}) {
        for (const auto& [name, bytes] : *tree) names.insert(name);
    }
    const auto same = [](const std::string* a, const std::string* b) { return a == nullptr ? b == nullptr : b != nullptr && *a == *b; };
    for (const std::string& name : names) {
        if (temporary(name) || (ofTheMachine(name) && name != "m/machine.txt")) continue;
        const std::string* is = fileIn(now, name);
        if (!same(is, fileIn(before_, name)) && !same(is, fileIn(after_, name))) {
            return name + " is neither as before nor as after (" + (is == nullptr ? "absent" : std::to_string(is->size()) + " bytes") + ")";
        }
    }
    const std::string* description = fileIn(now, "m/machine.txt");
    if (description == nullptr) return "machine.txt is gone";
    const FileTree& generation = *description == before_.at("m/machine.txt") ? before_ : after_;
    std::vector<std::string> named = imageFiles(*description);
    named.push_back("m/" + machineValue(*description, "drive0.defects"));
    for (const std::string& name : named) {
        // The image and its format state of a run that formats are judged track by track.
        if (formats_ && name != named.back()) continue;
        if (!same(fileIn(now, name), fileIn(generation, name))) {
            return "machine.txt names " + name + ", which is not as its machine.txt had it";
        }
    }
    if (!formats_) return {};
    std::string problem;
    const auto drive = this->drive(now, problem);
    if (!drive) return "the drive does not open: " + problem;
    return tracksBeforeOrAfter(*beforeDrive_, *afterDrive_, *drive, geometry_);
}

}  // namespace korvel
