// A DOS drive over a host directory.
//
// Names: each DOS name is matched against the host directory's entries without regard to case
// (an exact upper-case match first, then the first in sorted order); a new file gets the
// upper-case name. Host entries that are not 8.3 names stay out of reach, and so does anything
// outside the directory.
//
// Writes: a file is never changed in place. The first change to an open file (a write or a new
// length) copies the whole of it to a new file beside it (a ReplacementFile), and every later read
// and write of that handle goes there; a created file starts as an empty new file. Closing the
// handle syncs the new file and renames it over the file, so that the file holds either its old
// bytes or all of the new ones, even when the host stops in between (a stopped run leaves at most
// a hidden ".korvel-" file behind, which the next opening of the drive removes). A host failure
// while the new copy is made or written abandons it: the file keeps its old bytes, the handle's
// later calls fail, and so does its close; a failed sync or rename at the close is the close's
// error. Reads and writes go through the page cache (pread/pwrite). Files still open when the
// store is destroyed are closed the same way. Two handles writing the same file each replace it
// whole, the last to close winning.
//
// Host failures: a directory or file that cannot be read or looked up is an error (4 too many open
// files, 5 otherwise), never a missing name, so nothing is created over a file that is there.
//
// Read-only: a host file without the owner's write bit is a DOS read-only file (root included).
// Only regular files and directories are seen: symbolic links stay invisible, so no DOS path
// leads out of the directory.
//
// Stand-ins: a file of the directory's root that the directory lacks can be shown from a host
// file elsewhere (the installed help text, the user's own config.txt), read-only. A file of that
// name in the directory always wins.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_file.h"
#include "platform/pc/file_store.h"

namespace korvel::host {

class HostDirectory : public pc::FileStore {
public:
    explicit HostDirectory(std::string root);
    ~HostDirectory() override;
    HostDirectory(const HostDirectory&) = delete;
    HostDirectory& operator=(const HostDirectory&) = delete;

    const std::string& root() const;
    // Shows `hostPath` as the root file `dosName` (an upper-case 8.3 name) while the directory has
    // none of its own and `hostPath` is a regular file. A stand-in is never changed; one that
    // `opensForWriting` (a command file, which the program opens for reading and writing only to
    // read it) opens for writing too, and refuses every change with error 5.
    enum class StandInOpen : std::uint8_t { READ_ONLY, FOR_WRITING_UNCHANGED };
    void addStandIn(std::string dosName, std::string hostPath, StandInOpen opens = StandInOpen::READ_ONLY);
    // The host file that opening the root file `dosName` reads: the directory's own, else its
    // stand-in; nothing when there is no such file.
    std::optional<std::string> hostFile(std::string_view dosName) const;

    pc::StoreOpen open(std::string_view path, bool forWriting) override;
    pc::StoreOpen create(std::string_view path, bool readOnly) override;
    std::uint16_t remove(std::string_view path) override;
    pc::StoreCount read(pc::StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) override;
    pc::StoreCount write(pc::StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) override;
    pc::StoreCount length(pc::StoreFile file) override;
    std::uint16_t setLength(pc::StoreFile file, std::uint32_t length) override;
    std::uint16_t close(pc::StoreFile file) override;
    FreeSpace freeSpace() override;

    static constexpr std::size_t MAX_OPEN = 20;

private:
    struct OpenFile {
        bool inUse = false;
        HostFile original;                             // the file as it was, until it is changed
        std::unique_ptr<ReplacementFile> replacement;  // the new copy, named `target` at close
        std::uint16_t failed = 0;  // the DOS error of a failed change, given again by later calls
        bool readOnlyAtClose = false;
        bool changesRefused = false;  // a stand-in opened for writing
        unsigned mode = 0644;      // the permissions the file gets back at close
        std::string target;        // host path of the file

        int fd() const;  // where reads go: the new copy once there is one
    };

    struct Found {
        std::uint16_t error = 0;  // 3: a directory on the way is missing
        bool exists = false;
        bool isDirectory = false;
        unsigned mode = 0;
        bool standIn = false;
        bool standInOpensForWriting = false;
        std::string hostPath;  // the matching entry, or where a new file of that name goes
        std::string parent;    // host path of the directory that holds it
    };
    Found find(std::string_view path) const;
    // The stand-in for a missing root file `path`, as a read-only entry of the directory.
    void takeStandIn(std::string_view path, Found& found) const;
    pc::StoreOpen allocate(OpenFile file);
    OpenFile* openedFile(pc::StoreFile file);
    // Moves a file opened as it was onto a new copy of it that its writes go to, replaced at
    // close; 0, or the host error that stopped the copy.
    int startReplacing(OpenFile& file);
    // Abandons the new copy after the host error `error`; gives back the DOS error.
    std::uint16_t fail(OpenFile& file, int error);

    std::string root_;
    struct StandIn {
        std::string dosName;
        std::string hostPath;
        StandInOpen opens;
    };
    std::vector<StandIn> standIns_;
    std::array<OpenFile, MAX_OPEN> open_{};
};

}  // namespace korvel::host
