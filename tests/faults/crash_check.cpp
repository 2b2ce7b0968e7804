/*
 * Judges the files found after a crash against the files before and after the complete run. The
 * constructor reads both reference drives once if the run formats. judge() then compares file by
 * file, checks that the files machine.txt names belong to its own generation, and for a formatting
 * run passes the drive on to tracksBeforeOrAfter. Call judge() only when problem() is empty, since
 * it relies on machine.txt being in both trees and on both drives having been read. drive()
 * rebuilds one shared scratch directory, so two calls must not overlap.
 */
#include "faults/crash_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "support/image_readers.h"
#include "support/korvel_process.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// A temporary file of the program or the tool: it may be left by a crash and is nobody's data.
bool temporary(const std::string& name) {
    // Names are relative to the workspace, so the prefix test catches ".korvel-1" at the top and
    // the search catches "m/b/.korvel-1" deeper down.
    return name.starts_with(".korvel-") || name.find("/.korvel-") != std::string::npos || name.ends_with(".tmp") ||
           name.ends_with(".part");
}

// A file of the machine directory but its drives A: and B:.
bool ofTheMachine(const std::string& name) {
    // machine.txt matches too, so judge() has to except it by name.
    return name.starts_with("m/") && !name.starts_with("m/a/") && !name.starts_with("m/b/");
}

// machine.txt's "KEY = VALUE".
std::string machineValue(const std::string& description, const std::string& key) {
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        // The " = " belongs to the match, so a longer key with the same beginning is not taken;
        // its 3 characters are then skipped. A missing key yields an empty string.
        if (line.starts_with(key + " = ")) return line.substr(key.size() + 3);
    }
    return {};
}

const std::string* fileIn(const FileTree& tree, const std::string& name) {
    const auto found = tree.find(name);
    return found == tree.end() ? nullptr : &found->second;
}

// The drive's image (the machine's own or a file attached in place), its snapshot and its log, as
// named by machine.txt.
std::vector<std::string> imageFiles(const std::string& description) {
    // The value is relative to the machine directory. Folding it gives the name the tree uses:
    // "../c/x.vhd" becomes "c/x.vhd".
    const std::string image = fs::path("m/" + machineValue(description, "drive0.image")).lexically_normal().string();
    const std::string state = machineValue(description, "drive0.format-state");
    // Without a format-state entry the snapshot and log sit beside the image, as in
    // "m/x.img.format" and "m/x.img.format-log".
    const std::string base = state.empty() ? image : "m/" + state;
    return {image, base + ".format", base + ".format-log"};
}

}  // namespace

CrashCheck::CrashCheck(FileTree before, FileTree after, bool formats, const DriveContainer& container, pc::DiskGeometry geometry,
                       std::string scratch)
    : before_(std::move(before)),
      after_(std::move(after)),
      formats_(formats),
      container_(container),
      geometry_(geometry),
      scratch_(std::move(scratch)) {
    if (!before_.contains("m/machine.txt") || !after_.contains("m/machine.txt")) {
        problem_ = "no machine.txt before or after the run";
        return;
    }
    if (!formats_) return;
    beforeDrive_ = drive(before_, problem_);
    // Skipped after a failure, so problem_ keeps the first reason.
    if (beforeDrive_) afterDrive_ = drive(after_, problem_);
}

std::optional<DriveState> CrashCheck::drive(const FileTree& tree, std::string& problem) const {
    const std::vector<std::string> images = imageFiles(tree.at("m/machine.txt"));
    const std::string root = scratch_ + "/state";
    // Files of the tree written last would otherwise linger and hide that this tree lacks them.
    fs::remove_all(root);
    for (const auto& [name, bytes] : tree) {
        // An image attached from outside "m/" is written too, at the same relative place, so that
        // machine.txt still leads to it.
        if (!ofTheMachine(name) && name != images[0]) continue;
        fs::create_directories((fs::path(root) / name).parent_path());
        std::ofstream(fs::path(root) / name, std::ios::binary) << bytes;
    }
    auto drive = readDrive(root + "/m", geometry_, problem);
    if (!drive) return std::nullopt;
    const ProcessResult check = runProcess({KORVEL_MACHINE_BINARY, "check", root + "/m"}, root);
    if (check.exitStatus != 0) {
        problem = "korvel-machine check ends with " + std::to_string(check.exitStatus) + ": " + check.standardOutput + check.standardError;
        return std::nullopt;
    }
    if (!container_.vhd()) return drive;
    const std::string file = root + "/" + images[0];
    const auto qemuImg = readWithQemuImg(file, scratch_);
    // qemu-img is required for a VHD: no result fails the check, whereas libvhdi below is passed
    // over when it gives none.
    if (!qemuImg || !qemuImg->problem.empty()) {
        problem = "qemu-img cannot read the VHD: " + (qemuImg ? qemuImg->problem : std::string("it is not installed"));
        return std::nullopt;
    }
    if (qemuImg->data != drive->data) {
        problem = "qemu-img reads other data than korvel";
        return std::nullopt;
    }
    if (const auto libvhdi = readWithLibvhdi(file, scratch_, readerMissing_)) {
        if (!libvhdi->problem.empty()) {
            problem = "libvhdi cannot read the VHD: " + libvhdi->problem;
            return std::nullopt;
        }
        if (libvhdi->data != drive->data) {
            problem = "libvhdi reads other data than korvel";
            return std::nullopt;
        }
    }
    return drive;
}

std::string CrashCheck::judge(const FileTree& now) const {
    // The union of the three trees, so that a file missing now and a file that neither reference
    // has are both judged.
    std::set<std::string> names;
    for (const FileTree* tree : {&before_, &after_, &now}) {
        for (const auto& [name, bytes] : *tree) names.insert(name);
    }
    // Two absent files are the same; an absent file and an empty one are not.
    const auto same = [](const std::string* a, const std::string* b) { return a == nullptr ? b == nullptr : b != nullptr && *a == *b; };
    // The drive of a run that formats is judged track by track, below.
    const std::vector<std::string> drive = formats_ ? imageFiles(before_.at("m/machine.txt")) : std::vector<std::string>();
    for (const std::string& name : names) {
        if (temporary(name) || (ofTheMachine(name) && name != "m/machine.txt")) continue;
        if (std::find(drive.begin(), drive.end(), name) != drive.end()) continue;
        const std::string* is = fileIn(now, name);
        // The whole file must match one side; a mixture of old and new bytes fails.
        if (!same(is, fileIn(before_, name)) && !same(is, fileIn(after_, name))) {
            return name + " is neither as before nor as after (" + (is == nullptr ? "absent" : std::to_string(is->size()) + " bytes") + ")";
        }
    }
    const std::string* description = fileIn(now, "m/machine.txt");
    if (description == nullptr) return "machine.txt is gone";
    // The loop above let through only the old or the new text, so one that is not the old is the
    // new.
    const FileTree& generation = *description == before_.at("m/machine.txt") ? before_ : after_;
    std::vector<std::string> named = imageFiles(*description);
    // Kept last, because the loop finds it by named.back(). With no defects entry the name is just
    // "m/", which no file bears, so absent matches absent.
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
    const auto read = this->drive(now, problem);
    if (!read) return "the drive: " + problem;
    return tracksBeforeOrAfter(*beforeDrive_, *afterDrive_, *read, geometry_);
}

}  // namespace korvel
