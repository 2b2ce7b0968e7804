/*
 * Turns an strace log of a program's run into a journal of writes, truncations, name changes and
 * syncs under one root, then builds file trees a power cut could leave. WriteJournal::read parses
 * the log line by line and hands each call with its dumped bytes to a JournalReader, which tracks
 * names, sizes and open descriptors and appends steps in trace order. crashState replays the steps
 * before a cut: those a later sync covers are kept, the others survive by chance. A file is known
 * by a number and not by its name, so its bytes outlive renames and removals.
 */
#include "faults/write_journal.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace korvel {

// JournalReader::take has a branch for each name here. A name added without one would fall through
// to its last return and be ignored without a word.
const char* const TRACED_CALLS =
    "open,openat,creat,close,dup,dup2,dup3,fcntl,lseek,read,write,writev,pwrite64,pwritev,pwritev2,ftruncate,"
    "truncate,fallocate,copy_file_range,sendfile,splice,ioctl,mmap,rename,renameat,renameat2,link,linkat,unlink,"
    "unlinkat,mkdir,mkdirat,rmdir,fsync,fdatasync,sync,syncfs,sync_file_range";

namespace {

// The smallest piece of a write that survives or is lost as a whole when crashState tears it.
constexpr std::uint64_t SECTOR = 512;

// One call of the trace: its name, its arguments as written, its result, and the bytes strace
// dumped after it.
struct Call {
    std::string name;
    std::vector<std::string> arguments;
    std::string result;
    std::string dumped;
};

// Splits "a, b, [c, d], "e, f"" at the top-level commas.
std::vector<std::string> splitArguments(const std::string& text) {
    // For example, 3</w/a>, "x, y", [1, 2] gives three parts, since the commas inside the quotes
    // and the brackets do not split.
    std::vector<std::string> parts;
    std::string current;
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            current += c;
            // The character after a backslash is taken along unseen, so an escaped quote does not
            // end the string.
            if (c == '\\' && i + 1 < text.size()) current += text[++i];
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '"') quoted = true;
        if (c == '[' || c == '{' || c == '(') ++depth;
        if (c == ']' || c == '}' || c == ')') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

std::optional<Call> parseCallLine(const std::string& line) {
    if (line.find("resumed>") != std::string::npos || line.find("<unfinished") != std::string::npos) return std::nullopt;
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', name);
    // The last match is taken, because a quoted argument may itself contain the same characters.
    const std::size_t equals = line.rfind(") = ");
    if (name == std::string::npos || open == std::string::npos || equals == std::string::npos || equals < open) {
        return std::nullopt;
    }
    Call call;
    call.name = line.substr(name, open - name);
    call.arguments = splitArguments(line.substr(open + 1, equals - open - 1));
    call.result = line.substr(equals + 4);
    return call;
}

// The bytes of one hexadecimal dump line " | 0a000  4b 4f ...  ascii |", at most `wanted`.
void parseDumpLine(const std::string& line, std::string& into, std::size_t wanted) {
    // The search starts behind the three characters of the leading mark. With a five-digit offset
    // the offset ends at column 8 and the first byte stands at column 10.
    const std::size_t offsetEnd = line.find(' ', 3);
    if (offsetEnd == std::string::npos) return;
    std::size_t at = offsetEnd + 2;
    // A short last line is padded with blanks before its text column, and strtoul would read those
    // as zero bytes. The limit stops the loop at the last real byte.
    for (int k = 0; k < 16 && wanted > 0; ++k, --wanted) {
        // A second blank separates the two groups of eight: if byte 0 is at column 10, byte 7 is
        // at 31 and byte 8 at 35.
        if (k == 8) ++at;
        if (at + 2 > line.size()) return;
        into += static_cast<char>(std::strtoul(line.substr(at, 2).c_str(), nullptr, 16));
        at += 3;
    }
}

// Reading stops at the first character that is no digit, so "5</w/x>" gives 5 and "-1 ENOENT
// (...)" gives -1. Base 0 also accepts hexadecimal, and text without a number gives 0.
long long number(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 0); }

// "5</tmp/x>" -> 5; "AT_FDCWD</tmp>" -> -100.
int descriptor(const std::string& argument) {
    if (argument.starts_with("AT_FDCWD")) return -100;
    return static_cast<int>(number(argument));
}

// The path strace printed beside a descriptor: "5</tmp/x>" -> "/tmp/x"; empty for no file.
std::string annotatedPath(const std::string& text) {
    const std::size_t open = text.find('<');
    const std::size_t close = text.find('>', open);
    if (open == std::string::npos || close == std::string::npos || text[open + 1] != '/') return {};  // a pipe, a socket
    return text.substr(open + 1, close - open - 1);
}

// Cuts at the last quote, so anything strace prints behind the string is dropped. Escapes stay as
// written, and text that does not begin with a quote comes back unchanged.
std::string unquoted(const std::string& text) {
    if (text.size() < 2 || text.front() != '"') return text;
    return text.substr(1, text.rfind('"') - 1);
}

}  // namespace

// Follows the traced process's view of the files while the journal grows. names_ maps each current
// name to a file number, sizes_ is indexed by that number, and open_ maps descriptors to files or
// directories. Calls must arrive in trace order, since where a write lands depends on earlier
// opens, seeks and writes. The root must be absolute, normalized and without a trailing slash, or
// nameOf matches nothing below it. The tree passed as before is held by reference and must outlive
// the reader.
class JournalReader {
public:
    JournalReader(std::string root, std::string workingDirectory, const FileTree& before)
        : root_(std::move(root)), workingDirectory_(std::move(workingDirectory)), before_(before) {
        for (const auto& [name, bytes] : before) {
            // The files present at the start are numbered by their place in initialNames_. copy
            // and crashState both rely on this to find a file's first contents from its number.
            names_[name] = static_cast<int>(sizes_.size());
            journal_.initialNames_.push_back(name);
            sizes_.push_back(bytes.size());
        }
    }

    std::optional<std::string> take(const Call& call);
    // Moves the journal out, so it is for use once, after the last take.
    WriteJournal result() { return std::move(journal_); }

private:
    struct Open {
        int file = -1;          // -1: a directory
        std::string directory;  // its name, for a directory
        // Needed because write and writev name no offset: the trace shows only the bytes, and
        // where they land must come from here.
        std::uint64_t position = 0;
        bool append = false;
    };
    using Step = WriteJournal::Step;
    using Kind = WriteJournal::Kind;

    // The name under the root of a host path (relative ones from `base`), or nothing outside it.
    std::optional<std::string> nameOf(const std::string& path, const std::string& base) const {
        if (path.empty()) return std::nullopt;
        std::filesystem::path full = path;
        if (full.is_relative()) full = std::filesystem::path(base.empty() ? workingDirectory_ : base) / full;
        // Resolves "." and ".." by text alone, without asking the file system. With root /w and
        // base /w/d, the path ../e/f becomes /w/e/f and so the name e/f.
        const std::string normal = full.lexically_normal().string();
        // The root itself has the empty name, which differs from having none. parentOf gives the
        // same empty name for a top-level file, so a sync of the root directory covers it.
        if (normal == root_) return std::string();
        if (!normal.starts_with(root_ + "/")) return std::nullopt;
        return normal.substr(root_.size() + 1);
    }
    // The path argument at `index`, taken relative to the directory descriptor before it, if any.
    std::optional<std::string> pathArgument(const Call& call, std::size_t index, bool withDirectory) const {
        if (index >= call.arguments.size()) return std::nullopt;
        // For the "at" calls the base is the path strace printed beside the directory descriptor.
        // An empty base makes nameOf fall back to the working directory.
        const std::string base = withDirectory && index > 0 ? annotatedPath(call.arguments[index - 1]) : std::string();
        return nameOf(unquoted(call.arguments[index]), base);
    }
    Open* opened(const Call& call) {
        if (call.arguments.empty()) return nullptr;
        // Null means the descriptor is not followed, as for a file outside the root.
        const auto found = open_.find(descriptor(call.arguments[0]));
        return found == open_.end() ? nullptr : &found->second;
    }
    // A question mark is what strace prints when a call gave no result to show.
    bool failed(const Call& call) const { return call.result.starts_with("-1") || call.result.starts_with("?"); }
    int newFile() {
        // Numbers are never reused, so a file that was removed or replaced while open keeps its
        // own number and later writes to it do not reach another file.
        sizes_.push_back(0);
        return static_cast<int>(sizes_.size() - 1);
    }
    void write(int file, std::uint64_t offset, std::string bytes) {
        changed_.insert(file);
        // A write can only extend a file. The size is kept for appends and fallocate, which depend
        // on where the file ends.
        sizes_[static_cast<std::size_t>(file)] = std::max<std::uint64_t>(sizes_[static_cast<std::size_t>(file)], offset + bytes.size());
        journal_.steps_.push_back(Step{.kind = Kind::WRITE, .file = file, .offset = offset, .bytes = std::move(bytes)});
    }
    // copy_file_range(IN, OFFSET_IN, OUT, OFFSET_OUT, LENGTH, FLAGS): a write of the bytes the
    // source held before the run (a source the run has changed is not modelled).
    std::optional<std::string> copy(const Call& call) {
        const auto in = open_.find(descriptor(call.arguments.at(0)));
        const auto out = open_.find(descriptor(call.arguments.at(2)));
        if (out == open_.end()) return std::nullopt;
        if (in == open_.end() || in->second.file < 0 || out->second.file < 0) return "copy_file_range from outside the files";
        const int source = in->second.file;
        // The reader keeps sizes but not current contents, so only a file that still holds its
        // bytes from before the run can serve as a source.
        if (static_cast<std::size_t>(source) >= journal_.initialNames_.size() || changed_.contains(source)) {
            return "copy_file_range from a file the run changed";
        }
        // A NULL offset means the call uses and moves the descriptor's own position, and the
        // returned pointer serves only as a flag for that. Otherwise the offset is printed as
        // [4096], and skipping the bracket gives 4096.
        const auto offsetOf = [](const std::string& argument, std::uint64_t& position) {
            if (argument == "NULL") return &position;
            position = static_cast<std::uint64_t>(number(argument.substr(1)));
            return static_cast<std::uint64_t*>(nullptr);
        };
        std::uint64_t inAt = in->second.position;
        std::uint64_t outAt = out->second.position;
        std::uint64_t* movesIn = offsetOf(call.arguments.at(1), inAt);
        std::uint64_t* movesOut = offsetOf(call.arguments.at(3), outAt);
        // The result counts, not the length asked for, because the kernel may copy less.
        const auto length = static_cast<std::uint64_t>(number(call.result));
        const std::string& bytes = before_.at(journal_.initialNames_[static_cast<std::size_t>(source)]);
        if (inAt + length > bytes.size()) return "copy_file_range beyond its source's end";
        write(out->second.file, outAt, bytes.substr(inAt, length));
        if (movesIn != nullptr) in->second.position += length;
        if (movesOut != nullptr) out->second.position += length;
        return std::nullopt;
    }
    void truncate(int file, std::uint64_t length) {
        changed_.insert(file);
        sizes_[static_cast<std::size_t>(file)] = length;
        // For a truncation the step's offset holds the new length, which may be shorter or longer
        // than the old one.
        journal_.steps_.push_back(Step{.kind = Kind::TRUNCATE, .file = file, .offset = length});
    }
    void rename(const std::string& from, const std::string& to) {
        // The moved names are collected first and put back after the loop, so that the loop cannot
        // meet them again under their new names. Renaming a to b turns a/x into b/x but leaves ab
        // alone, because of the slash in the test.
        std::map<std::string, int> moved;
        for (auto entry = names_.begin(); entry != names_.end();) {
            if (entry->first == from || entry->first.starts_with(from + "/")) {
                moved[to + entry->first.substr(from.size())] = entry->second;
                entry = names_.erase(entry);
            } else {
                ++entry;
            }
        }
        // An existing target name is simply pointed at the moved file. The file it named before
        // keeps its number and its bytes.
        for (const auto& [name, file] : moved) names_[name] = file;
        journal_.steps_.push_back(Step{.kind = Kind::RENAME, .name = from, .target = to});
    }

    std::string root_;
    std::string workingDirectory_;
    std::map<std::string, int> names_;
    std::vector<std::uint64_t> sizes_;
    std::map<int, Open> open_;
    std::set<int> changed_;  // files the run has written or cut
    const FileTree& before_;
    WriteJournal journal_;
};

// Applies one call to the tracked state and appends the steps it amounts to. It returns nothing
// when the call is modelled or does not matter, and a message when it may change the files in a
// way the journal cannot express; WriteJournal::read then gives up with that message. Failed calls
// add no step.
std::optional<std::string> JournalReader::take(const Call& call) {
    const std::string& name = call.name;
    const std::string unmodelled = "unmodelled call on the files: " + name;
    if (name == "open" || name == "openat" || name == "creat") {
        if (failed(call)) return std::nullopt;
        const std::size_t pathAt = name == "openat" ? 1 : 0;
        const auto file = pathArgument(call, pathAt, name == "openat");
        const int fd = static_cast<int>(number(call.result));
        // The kernel has just handed out this number, so an older entry under it is stale. It is
        // dropped before the return below, or writes to a file outside the root would be booked to
        // the earlier file.
        open_.erase(fd);
        if (!file) return std::nullopt;
        const std::string flags = name == "creat" ? "O_CREAT|O_TRUNC" : call.arguments.at(pathAt + 1);
        Open entry;
        entry.append = flags.find("O_APPEND") != std::string::npos;
        // Such a file has no name yet, so it gets a number but no CREATE step. A later link
        // supplies the name.
        if (flags.find("O_TMPFILE") != std::string::npos) {
            entry.file = newFile();
        } else if (flags.find("O_DIRECTORY") != std::string::npos || (!names_.contains(*file) && flags.find("O_CREAT") == std::string::npos)) {
            // Every file under the root is in names_, so an open that succeeded without O_CREAT on
            // an unknown name must have opened a directory.
            entry.directory = *file;
        } else if (const auto known = names_.find(*file); known != names_.end()) {
            entry.file = known->second;
            if (flags.find("O_TRUNC") != std::string::npos && flags.find("O_RDONLY") == std::string::npos) truncate(entry.file, 0);
        } else {
            entry.file = newFile();
            names_[*file] = entry.file;
            // The name is a step of its own, apart from the bytes, so a crash can keep one and
            // lose the other.
            journal_.steps_.push_back(Step{.kind = Kind::CREATE, .file = entry.file, .name = *file});
        }
        open_[fd] = entry;
        return std::nullopt;
    }
    if (name == "close") {
        // The entry goes whatever the result says, as Linux releases the descriptor even when
        // close reports an error.
        open_.erase(descriptor(call.arguments.at(0)));
        return std::nullopt;
    }
    if (name == "dup" || name == "dup2" || name == "dup3" || (name == "fcntl" && call.arguments.size() > 1 &&
                                                              call.arguments[1].starts_with("F_DUPFD"))) {
        if (failed(call)) return std::nullopt;
        if (const Open* from = opened(call)) open_[static_cast<int>(number(call.result))] = *from;
        return std::nullopt;
    }
    Open* fd = opened(call);
    static const std::set<std::string> ON_A_DESCRIPTOR = {"write",     "writev",    "pwrite64", "pwritev", "pwritev2",
                                                          "ftruncate", "fallocate", "fsync",    "fdatasync"};
    // The path strace prints lies under the root, yet no open was recorded for the descriptor.
    // Going on would drop its writes and syncs silently, so reading stops instead.
    if (fd == nullptr && ON_A_DESCRIPTOR.contains(name) && !failed(call) && nameOf(annotatedPath(call.arguments.at(0)), "")) {
        return name + " on a descriptor of the files that the trace never showed opened: " + call.arguments[0];
    }
    if (name == "lseek") {
        // The result of lseek is the new absolute position, so the offset and origin arguments
        // need no look.
        if (fd != nullptr && !failed(call)) fd->position = static_cast<std::uint64_t>(number(call.result));
        return std::nullopt;
    }
    if (name == "read") {
        if (fd != nullptr && !failed(call)) fd->position += static_cast<std::uint64_t>(number(call.result));
        return std::nullopt;
    }
    if (name == "write" || name == "writev" || name == "pwrite64" || name == "pwritev" || name == "pwritev2") {
        if (fd == nullptr || failed(call) || fd->file < 0) return std::nullopt;
        const std::uint64_t moved = static_cast<std::uint64_t>(number(call.result));
        // The journal needs every byte written. A dump that is shorter than the result would
        // otherwise replay as a smaller write.
        if (call.dumped.size() != moved) return "the trace dumps " + std::to_string(call.dumped.size()) + " bytes of " + name + "'s " + std::to_string(moved);
        if (name == "pwrite64" || name == "pwritev" || name == "pwritev2") {
            // For these calls the fourth argument is the offset, and the descriptor's position
            // stays where it was.
            write(fd->file, static_cast<std::uint64_t>(number(call.arguments.at(3))), call.dumped);
        } else {
            // In append mode the data goes to the current end: with size 1000 and position 0, 24
            // bytes land at 1000 and the position becomes 1024.
            const std::uint64_t at = fd->append ? sizes_[static_cast<std::size_t>(fd->file)] : fd->position;
            write(fd->file, at, call.dumped);
            fd->position = at + moved;
        }
        return std::nullopt;
    }
    if (name == "ftruncate") {
        if (fd != nullptr && fd->file >= 0 && !failed(call)) truncate(fd->file, static_cast<std::uint64_t>(number(call.arguments.at(1))));
        return std::nullopt;
    }
    if (name == "fallocate") {
        if (fd == nullptr || fd->file < 0 || failed(call)) return std::nullopt;
        const std::string& mode = call.arguments.at(1);
        const auto offset = static_cast<std::uint64_t>(number(call.arguments.at(2)));
        const auto length = static_cast<std::uint64_t>(number(call.arguments.at(3)));
        const std::uint64_t size = sizes_[static_cast<std::size_t>(fd->file)];
        if (mode == "0") {
            // Plain allocation changes contents only past the end, where the file grows by zeros.
            // With size 1000, offset 900 and length 300, this writes 200 zeros at 1000.
            if (offset + length > size) write(fd->file, size, std::string(offset + length - size, '\0'));
        } else if (mode.find("PUNCH_HOLE") != std::string::npos || mode.find("ZERO_RANGE") != std::string::npos) {
            // With KEEP_SIZE the zeros stop at the file's end: for size 1000, offset 900 and
            // length 300, 100 zeros are written at 900. Without it they run on to 1200 and the
            // file grows.
            const std::uint64_t end = mode.find("KEEP_SIZE") != std::string::npos ? std::min(offset + length, size) : offset + length;
            if (end > offset) write(fd->file, offset, std::string(end - offset, '\0'));
        } else {
            return unmodelled + " " + mode;
        }
        return std::nullopt;
    }
    if (name == "copy_file_range") {
        if (failed(call) || number(call.result) == 0) return std::nullopt;
        return copy(call);
    }
    if (name == "sendfile" || name == "splice") {
        if (failed(call) || number(call.result) == 0) return std::nullopt;
        for (const std::string& argument : call.arguments) {
            if (nameOf(annotatedPath(argument), "")) return unmodelled;
        }
        return std::nullopt;
    }
    if (name == "ioctl") {
        // A clone request changes a file's contents without any write in the trace, so it is
        // refused.
        if (fd != nullptr && !failed(call) && call.arguments.size() > 1 && call.arguments[1].find("CLONE") != std::string::npos) return unmodelled;
        return std::nullopt;
    }
    if (name == "mmap") {
        // Stores through a shared writable mapping reach the file without a system call, so the
        // trace could not show them. Private or read-only mappings do no harm.
        if (call.arguments.size() > 4 && call.arguments[3].find("MAP_SHARED") != std::string::npos &&
            call.arguments[2].find("PROT_WRITE") != std::string::npos && nameOf(annotatedPath(call.arguments[4]), "")) {
            return unmodelled + " (shared writable)";
        }
        return std::nullopt;
    }
    if (name == "truncate") {
        if (failed(call)) return std::nullopt;
        if (const auto file = pathArgument(call, 0, false); file && names_.contains(*file)) {
            truncate(names_[*file], static_cast<std::uint64_t>(number(call.arguments.at(1))));
        }
        return std::nullopt;
    }
    if (name == "rename" || name == "renameat" || name == "renameat2") {
        if (failed(call)) return std::nullopt;
        const bool at = name != "rename";
        const auto from = pathArgument(call, at ? 1 : 0, at);
        const auto to = pathArgument(call, at ? 3 : 1, at);
        if (!from && !to) return std::nullopt;
        // A move over the root's border would bring in bytes the journal does not have or take a
        // file out of sight, and flags can change what the call does, for example swap the two
        // names.
        if (!from || !to || (at && call.arguments.size() > 4 && call.arguments[4] != "0")) return unmodelled + " across the root or with flags";
        rename(*from, *to);
        return std::nullopt;
    }
    if (name == "link" || name == "linkat") {
        if (failed(call)) return std::nullopt;
        const bool at = name == "linkat";
        const auto to = pathArgument(call, at ? 3 : 1, at);
        if (!to) return std::nullopt;
        const std::string source = unquoted(call.arguments.at(at ? 1 : 0));
        int file = -1;
        // This is how an unnamed O_TMPFILE file gets its name. The prefix is 14 characters long,
        // so /proc/self/fd/7 looks up descriptor 7.
        if (source.starts_with("/proc/self/fd/")) {
            const auto found = open_.find(static_cast<int>(number(source.substr(14))));
            if (found != open_.end()) file = found->second.file;
        } else if (const auto from = pathArgument(call, at ? 1 : 0, at); from && names_.contains(*from)) {
            file = names_[*from];
        }
        if (file < 0) return unmodelled + " from outside the root";
        // Both names now share one file number, so a write through either shows under both.
        names_[*to] = file;
        journal_.steps_.push_back(Step{.kind = Kind::LINK, .file = file, .name = *to});
        return std::nullopt;
    }
    if (name == "unlink" || name == "unlinkat" || name == "rmdir") {
        if (failed(call)) return std::nullopt;
        const bool at = name == "unlinkat";
        const auto file = pathArgument(call, at ? 1 : 0, at);
        if (!file) return std::nullopt;
        for (auto entry = names_.begin(); entry != names_.end();) {
            // Only names are erased. The file's number and any open descriptor stay valid, so
            // writes after the removal are still followed.
            entry = entry->first == *file || entry->first.starts_with(*file + "/") ? names_.erase(entry) : std::next(entry);
        }
        journal_.steps_.push_back(Step{.kind = Kind::REMOVE, .name = *file});
        return std::nullopt;
    }
    if (name == "mkdir" || name == "mkdirat") return std::nullopt;  // a directory holds no bytes
    // sync_file_range only starts or waits for the writing of data: it makes nothing durable.
    if (name == "sync_file_range") return std::nullopt;
    if (name == "fsync" || name == "fdatasync") {
        // A failed sync promises nothing, so it leaves no step and crashState treats the earlier
        // steps as not yet durable.
        if (fd == nullptr || failed(call)) return std::nullopt;
        if (fd->file >= 0) {
            journal_.steps_.push_back(Step{.kind = Kind::SYNC_FILE, .file = fd->file});
        } else {
            journal_.steps_.push_back(Step{.kind = Kind::SYNC_DIRECTORY, .name = fd->directory});
        }
        return std::nullopt;
    }
    if (name == "sync" || name == "syncfs") {
        if (!failed(call)) journal_.steps_.push_back(Step{.kind = Kind::SYNC_ALL});
        return std::nullopt;
    }
    return std::nullopt;
}

// Returns the journal, or a message naming the first call it cannot represent. The tree passed as
// before must be the files under root as they stood when the trace began, since names, sizes and
// copied bytes start from it.
std::variant<WriteJournal, std::string> WriteJournal::read(const std::string& tracePath, const std::string& root,
                                                           const std::string& workingDirectory, const FileTree& before) {
    JournalReader reader(root, workingDirectory, before);
    std::ifstream lines(tracePath);
    std::optional<Call> pending;
    std::size_t dumpWanted = 0;
    // The dump lines follow their call, so a call is held in pending and passed to take only when
    // the next other line, or the end of the trace, shows that its bytes are complete.
    const auto finish = [&]() -> std::optional<std::string> {
        if (!pending) return std::nullopt;
        auto problem = reader.take(*pending);
        pending.reset();
        return problem;
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(" | ") && pending) {
            // Only the bytes still missing from the call's result are asked for. The min keeps the
            // unsigned subtraction from wrapping below zero.
            parseDumpLine(line, pending->dumped, dumpWanted - std::min(dumpWanted, pending->dumped.size()));
            continue;
        }
        if (line.starts_with(" * ")) continue;  // "* N bytes in buffer K": the buffers follow in order
        if (auto problem = finish()) return *problem;
        pending = parseCallLine(line);
        if (pending && !pending->result.starts_with("-")) dumpWanted = static_cast<std::size_t>(std::max(0LL, number(pending->result)));
    }
    // No further line follows the last call, so it must be handed over here.
    if (auto problem = finish()) return *problem;
    return reader.result();
}

// Gives the cuts just before each sync, where the steps that sync would cover are still at risk,
// and one after the last step. A write, a file sync and a rename give 1 and 3.
std::vector<std::size_t> WriteJournal::syncPoints() const {
    std::vector<std::size_t> points;
    for (std::size_t k = 0; k < steps_.size(); ++k) {
        const Kind kind = steps_[k].kind;
        if (kind == Kind::SYNC_FILE || kind == Kind::SYNC_DIRECTORY || kind == Kind::SYNC_ALL) points.push_back(k);
    }
    points.push_back(steps_.size());
    return points;
}

namespace {
std::string parentOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash);
}
}  // namespace

// Builds one possible tree after a power cut with the first `cut` steps issued; a larger cut means
// the whole run. It settles which steps are durable, then the names, then the bytes. The tree
// passed as before should be the one the journal was read with, and the same random state gives
// the same result.
FileTree WriteJournal::crashState(const FileTree& before, std::size_t cut, std::mt19937_64& random) const {
    cut = std::min(cut, steps_.size());
    // Which steps before the cut a later sync before the cut made durable.
    std::vector<bool> durable(cut, false);
    std::set<int> syncedFiles;
    std::set<std::string> syncedDirectories;
    bool syncedAll = false;
    // Walking backwards, the sets hold just the syncs between step k and the cut. For write, sync
    // and write of one file with the cut at 3, the first write is durable and the last is not.
    for (std::size_t k = cut; k-- > 0;) {
        const Step& step = steps_[k];
        switch (step.kind) {
            case Kind::SYNC_FILE: syncedFiles.insert(step.file); break;
            case Kind::SYNC_DIRECTORY: syncedDirectories.insert(step.name); break;
            case Kind::SYNC_ALL: syncedAll = true; break;
            case Kind::WRITE:
            // A file's sync covers its bytes but not its name, which needs a sync of the directory
            // holding it or of everything.
            case Kind::TRUNCATE: durable[k] = syncedAll || syncedFiles.contains(step.file); break;
            case Kind::RENAME: durable[k] = syncedAll || syncedDirectories.contains(parentOf(step.target)); break;
            default: durable[k] = syncedAll || syncedDirectories.contains(parentOf(step.name)); break;
        }
    }
    std::bernoulli_distribution coin(0.5);

    // The names: each durable change, and each other one or not.
    std::map<std::string, int> names;
    std::vector<std::string> contents;
    for (const std::string& name : initialNames_) {
        names[name] = static_cast<int>(contents.size());
        const auto found = before.find(name);
        contents.push_back(found == before.end() ? std::string() : found->second);
    }
    int files = static_cast<int>(contents.size());
    // Files made during the run have numbers beyond the initial ones and start out empty. The size
    // must cover the highest number before any step indexes contents.
    for (std::size_t k = 0; k < cut; ++k) files = std::max(files, steps_[k].file + 1);
    contents.resize(static_cast<std::size_t>(files));
    for (std::size_t k = 0; k < cut; ++k) {
        const Step& step = steps_[k];
        if (step.kind != Kind::CREATE && step.kind != Kind::LINK && step.kind != Kind::REMOVE && step.kind != Kind::RENAME) continue;
        // Each unsynced name change is dropped or kept on its own, so a later one may survive
        // while an earlier one is lost.
        if (!durable[k] && coin(random)) continue;
        if (step.kind == Kind::CREATE || step.kind == Kind::LINK) {
            names[step.name] = step.file;
            continue;
        }
        // Removal and rename share this loop, and for a removal nothing is collected. If the
        // source name is missing because its creation was lost, the rename moves nothing and the
        // target keeps its old file.
        std::map<std::string, int> moved;
        for (auto entry = names.begin(); entry != names.end();) {
            if (entry->first == step.name || entry->first.starts_with(step.name + "/")) {
                if (step.kind == Kind::RENAME) moved[step.target + entry->first.substr(step.name.size())] = entry->second;
                entry = names.erase(entry);
            } else {
                ++entry;
            }
        }
        for (const auto& [name, file] : moved) names[name] = file;
    }

    // The bytes: each file's durable changes in order, then some of the others in any order,
    // writes torn at sector boundaries.
    std::vector<std::size_t> loose;
    const auto apply = [&](const Step& step, bool torn) {
        std::string& bytes = contents[static_cast<std::size_t>(step.file)];
        if (step.kind == Kind::TRUNCATE) {
            bytes.resize(step.offset, '\0');
            return;
        }
        const std::uint64_t end = step.offset + step.bytes.size();
        for (std::uint64_t from = step.offset; from < end;) {
            // Pieces end at sector boundaries of the file, not of the write: 100 bytes at offset
            // 1000 split into 1000 to 1024 and 1024 to 1100.
            const std::uint64_t to = std::min(end, (from / SECTOR + 1) * SECTOR);
            if (!torn || coin(random)) {
                // The file grows to the end of the whole write as soon as one piece survives, so
                // lost pieces beyond the old end read as zeros.
                if (bytes.size() < end) bytes.resize(end, '\0');
                std::copy_n(step.bytes.begin() + static_cast<std::ptrdiff_t>(from - step.offset), to - from,
                            bytes.begin() + static_cast<std::ptrdiff_t>(from));
            }
            from = to;
        }
    };
    for (std::size_t k = 0; k < cut; ++k) {
        const Step& step = steps_[k];
        if (step.kind != Kind::WRITE && step.kind != Kind::TRUNCATE) continue;
        // A file's durable steps all lie before its last sync and its loose ones after it, so
        // applying the durable ones first keeps their true order.
        if (durable[k]) {
            apply(step, false);
        } else {
            loose.push_back(k);
        }
    }
    // Unsynced writes may reach the disk in any order, so an older one can end up over a newer one
    // where they overlap.
    std::shuffle(loose.begin(), loose.end(), random);
    std::uniform_int_distribution<int> fate(0, 2);  // lost, whole, torn
    for (const std::size_t k : loose) {
        const int chosen = fate(random);
        // Tearing applies only to writes; a truncation that is not lost takes effect whole.
        if (chosen != 0) apply(steps_[k], chosen == 2);
    }

    FileTree state;
    // Only files that still have a name appear. Bytes that were synced are gone from the tree if
    // the name was not kept, and a file with two names appears under both.
    for (const auto& [name, file] : names) state[name] = contents[static_cast<std::size_t>(file)];
    return state;
}

}  // namespace korvel
