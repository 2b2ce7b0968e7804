// The workspace the fault suites start each operation from, in a directory `at`:
//   m/          a machine of one drive of `cylinders` x `heads`, its data a pattern, formatted at
//               interleave 3 (drive B: is m/b, holding ARCHV.BTK of one record)
//   c/          drive C:, holding the drive log LOG0.BTK and KEEP.BTK, KEEP.DPR and KEEP.ELG, each
//               with a list, an identification or a parameter of its own
//   disk.img    a raw image of the drive's size, another pattern, to import
//   out.img, map.svg  old files to export and draw over
// Empty when made, else what failed.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace korvel {

std::string makeFaultWorkspace(const std::string& at, unsigned cylinders, unsigned heads);

// An operation on the workspace: the program with a command tail and key script, or korvel-machine.
struct WorkspaceOperation {
    const char* name;
    std::vector<std::string> tail;  // the program: its command tail and key script
    std::string keys;
    std::vector<std::string> tool;  // or korvel-machine's words, "@" the workspace
    bool formats;                   // the run changes the drive's tracks
};

inline void PrintTo(const WorkspaceOperation& operation, std::ostream* out) { *out << operation.name; }

// The operations a crash may cut on a workspace of AT type 1: fm, ft, dt, a SAVE over a file, the
// drive log's write-back, an export over a file and an import into the machine.
extern const std::vector<WorkspaceOperation> CUT_OPERATIONS;

struct WorkspaceCommand {
    std::vector<std::string> arguments;  // the program first
    std::string workingDirectory;
};

// The command of an operation on the workspace `at`, its key script written to `keysFile`.
WorkspaceCommand operationCommand(const WorkspaceOperation& operation, const std::string& at, const std::string& keysFile);

}  // namespace korvel
