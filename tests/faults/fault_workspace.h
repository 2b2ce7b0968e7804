// The workspace the fault suites start each operation from, in a directory `at`:
//   m/          a machine of one drive of `cylinders` x `heads`, its data a pattern, formatted at
//               interleave 3 (drive B: is m/b, holding ARCHV.BTK of one record); the drive's data
//               in the machine's own raw image, or in a container's file beside m/ attached in
//               place (drive_container below)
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

// Where the workspace's drive keeps its data: the machine's own raw image, or a file of a
// container attached in place, which machine.txt names as ../FILE, so that the workspace may be
// copied elsewhere whole.
struct DriveContainer {
    const char* name;      // for the tests' names
    const char* exportAs;  // export's --as that makes the file; nullptr for the machine's own image
    const char* file;      // the attached file, in the workspace
    // A dynamic VHD qemu-img makes from the data with every other 2 MiB block zeros: those blocks
    // are not allocated, so a run that writes data there allocates them.
    bool sparse;

    bool vhd() const;
};

extern const DriveContainer OWN_IMAGE;
// A fixed VHD, a dynamic VHD of every block allocated, a sparse one, and an HDI.
extern const std::vector<DriveContainer> ATTACHED_CONTAINERS;

inline void PrintTo(const DriveContainer& container, std::ostream* out) { *out << container.name; }

std::string makeFaultWorkspace(const std::string& at, unsigned cylinders, unsigned heads,
                               const DriveContainer& container = OWN_IMAGE);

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

// An operation on a workspace whose drive is in `container`.
struct ContainerOperation {
    WorkspaceOperation operation;
    DriveContainer container;
};
inline void PrintTo(const ContainerOperation& c, std::ostream* out) { *out << c.operation.name << " on " << c.container.name; }
std::string testName(const ContainerOperation& c);

// Each cut operation on the machine's own image, and those that change the drive's tracks (fm,
// ft, dt) on each attached container as well.
std::vector<ContainerOperation> cutOperationsOnEachContainer();

struct WorkspaceCommand {
    std::vector<std::string> arguments;  // the program first
    std::string workingDirectory;
};

// The command of an operation on the workspace `at`, its key script written to `keysFile`.
WorkspaceCommand operationCommand(const WorkspaceOperation& operation, const std::string& at, const std::string& keysFile);

}  // namespace korvel
