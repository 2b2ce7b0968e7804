// A DOS drive over a host directory.
//
// Names: each DOS name is matched against the host directory's entries without regard to case
// (an exact upper-case match first, then the first in sorted order); a new file gets the
// upper-case name. Host entries that are not 8.3 names stay out of reach, and so does anything
// outside the directory.
//
// Writes: a file is never changed in place. The first change to an open file (a write or a new
// length) copies it to a hidden temporary file in the same directory, and every later read and
// write of that handle goes there; a created file starts as an empty temporary file. Closing the
// handle flushes the temporary file to the disk and renames it over the file, so that the file
// holds either its old bytes or all of the new ones, even when the host stops in between (a
// stopped run leaves only a hidden ".korvel-" file behind). Reads and writes go through the page
// cache (pread/pwrite). Files still open when the store is destroyed are closed the same way.
// Two handles writing the same file each replace it whole, the last to close winning.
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
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    std::size_t read(pc::StoreFile file, std::uint32_t position, std::span<std::uint8_t> into) override;
    pc::StoreWrite write(pc::StoreFile file, std::uint32_t position, std::span<const std::uint8_t> from) override;
    std::uint32_t length(pc::StoreFile file) override;
    bool setLength(pc::StoreFile file, std::uint32_t length) override;
    std::uint16_t close(pc::StoreFile file) override;
    FreeSpace freeSpace() override;

    static constexpr std::size_t MAX_OPEN = 20;

private:
    struct OpenFile {
        bool inUse = false;
        int fd = -1;              // the file as it was, or the temporary file once changed
        bool replacing = false;   // fd is the temporary file, renamed over `target` at close
        bool readOnlyAtClose = false;
        bool changesRefused = false;  // a stand-in opened for writing
        unsigned mode = 0644;     // the permissions the file gets back at close
        std::string target;       // host path of the file
        std::string temporary;    // host path of the temporary file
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
    // Moves a file opened as it was onto a new copy of it that its writes go to, replaced at close.
    enum class Replacing : std::uint8_t { STARTED, REFUSED, NO_ROOM };
    Replacing startReplacing(OpenFile& file);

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
