// What a crash may leave of an operation on the fault workspace (fault_workspace.h), for the crash
// replays and the power cuts: every file is as before or as the run left it; machine.txt is, and
// the files it names are those of its own generation (the machine directory's other files are the
// tool's work in progress, and temporaries are nobody's data); for a run that formats, every track
// of the drive is as before or after, its format and data together (drive_state.h), korvel-machine
// check finds the machine clean, and a drive in a VHD reads without an error and the same to
// qemu-img and libvhdi as to korvel.
#pragma once

#include <optional>
#include <string>

#include "faults/drive_state.h"
#include "faults/fault_workspace.h"
#include "support/file_tree.h"

namespace korvel {

class CrashCheck {
public:
    // `before` and `after` the workspace's files, its drive in `container`; `scratch` a directory
    // the check may use.
    CrashCheck(FileTree before, FileTree after, bool formats, const DriveContainer& container, pc::DiskGeometry geometry,
               std::string scratch);
    // Empty when ready, else why the drive before or after could not be read.
    const std::string& problem() const { return problem_; }
    // Why a reader of the drive is not tried (libvhdi not installed), if one is not.
    const std::string& readerMissing() const { return readerMissing_; }
    // Empty when the files `now` keep the promise, else the first thing they break.
    std::string judge(const FileTree& now) const;

private:
    // The machine directory and the drive of `tree` written out in the scratch directory, and its
    // drive as korvel reads it, checked by korvel-machine check and the other readers.
    std::optional<DriveState> drive(const FileTree& tree, std::string& problem) const;

    FileTree before_;
    FileTree after_;
    bool formats_;
    DriveContainer container_;
    pc::DiskGeometry geometry_;
    std::string scratch_;
    std::optional<DriveState> beforeDrive_;
    std::optional<DriveState> afterDrive_;
    std::string problem_;
    mutable std::string readerMissing_;
};

}  // namespace korvel
