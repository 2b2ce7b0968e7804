// korvel-machine and the files it may touch: export writes only a regular file or a new name,
// import and init sync what they made before naming it and never both win a new directory, the
// machine's files are taken only as regular files of bounded size, what killed commands left is
// removed at the next start, and the verbs that only read work on a read-only machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "machine_tool.h"
#include "platform/host/machine_directory.h"
#include "support/korvel_process.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> SMALL_DRIVE = {"--drive0", "20x2"};

// Every name under `directory` with what it is: a regular file's bytes, else its kind (a link's
// target), so that a changed kind shows as well as changed bytes.
std::map<std::string, std::string> tree(const std::string& directory) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        const auto status = entry.symlink_status();
        const std::string name = fs::relative(entry.path(), directory).string();
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            entries[name] = fileBytes(entry.path());
        } else {
            entries[name] = "kind " + std::to_string(static_cast<int>(status.type()));
        }
    }
    return entries;
}

std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// A command that would block forever on a FIFO ends all the same: `timeout` stops it (status 124).
ProcessResult toolWithin(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
    std::vector<std::string> words = {hostProgram("timeout"), "20", KORVEL_MACHINE_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runProcess(words, workingDirectory);
}

void makeSocket(const std::string& path) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(listener);  // the socket's name stays
}

TEST(MachineFiles, ExportWritesOnlyARegularFileOrANewName) {
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    TemporaryMachine machine(SMALL_DRIVE);
    const std::string& m = machine.path();
    const std::string outside = temporary.write("outside.img", "a user's file");
    ASSERT_EQ(::mkfifo((at + "/fifo").c_str(), 0644), 0);
    fs::create_symlink(outside, at + "/link.img");
    fs::create_directory(at + "/directory");
    makeSocket(at + "/socket");
    fs::create_hard_link(m + "/drive0.img", at + "/hard-link.img");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((at + "/device").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
    }

    const struct {
        std::string target;
        std::string message;  // empty: a case this user cannot set up
    } cases[] = {
        {at + "/fifo", "fifo: is a FIFO; export writes a regular file or a new name"},
        {at + "/link.img", "link.img: is a symbolic link; export writes a regular file or a new name"},
        {at + "/directory", "directory: is a directory"},
        {at + "/socket", "socket: is a socket"},
        {at + "/device", root ? "device: is a character device" : ""},
        {at + "/hard-link.img", "hard-link.img: is " + m + "/drive0.img, a file of the machine it exports"},
        {m + "/drive0.img", "drive0.img: is in a machine directory; export writes outside machine directories"},
        {m + "/drive0.img.format", "is in a machine directory"},
        {m + "/machine.txt", "is in a machine directory"},
        {m + "/new.img", "is in a machine directory"},
    };
    const auto before = tree(at);
    const auto machineBefore = tree(m);
    for (const auto& c : cases) {
        if (c.message.empty()) continue;  // a device node needs root to make
        for (const char* as : {"raw", "hdi"}) {
            SCOPED_TRACE(c.target + " as " + as);
            const ProcessResult refused = toolWithin({"export", m, c.target, "--as", as}, at);
            EXPECT_EQ(refused.exitStatus, 2);
            EXPECT_EQ(lineCount(refused.standardError), 1u) << refused.standardError;
            EXPECT_NE(refused.standardError.find(c.message), std::string::npos) << refused.standardError;
        }
    }
    EXPECT_EQ(tree(at), before);
    EXPECT_EQ(tree(m), machineBefore);
    EXPECT_EQ(tool({"show", m}, at).exitStatus, 0);
    // A regular file of the user's, and a new name, are written.
    ASSERT_EQ(tool({"export", m, outside}, at).exitStatus, 0);
    ASSERT_EQ(tool({"export", m, at + "/new.img"}, at).exitStatus, 0);
    EXPECT_EQ(fileBytes(outside), fileBytes(m + "/drive0.img"));
    EXPECT_EQ(fileBytes(at + "/new.img"), fileBytes(m + "/drive0.img"));
}

// The system calls of `arguments` under strace, in order: "fsync(4</dir/file>)", "renameat2(...)".
std::vector<std::string> tracedCalls(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                     const TemporaryDirectory& scratch) {
    const std::string trace = scratch.path() + "/trace.txt";
    std::vector<std::string> words = {"/usr/bin/strace", "-f", "-qq", "-y", "-o", trace, "-e",
                                      "trace=fsync,fdatasync,rename,renameat,renameat2", KORVEL_MACHINE_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const ProcessResult traced = runProcess(words, workingDirectory, {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(traced.exitStatus, 0) << traced.standardError;
    std::vector<std::string> calls;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t name = line.find_first_not_of("0123456789 ");
        if (name != std::string::npos) calls.push_back(line.substr(name));
    }
    return calls;
}

// Where the first call that starts with `call` and holds `text` comes; calls.size() if none does.
std::size_t firstCall(const std::vector<std::string>& calls, const std::string& call, const std::string& text,
                      std::size_t from = 0) {
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].rfind(call, 0) == 0 && calls[i].find(text) != std::string::npos) return i;
    }
    return calls.size();
}

std::string listed(const std::vector<std::string>& calls) {
    std::string text;
    for (const auto& call : calls) text += call + "\n";
    return text;
}

// What a command reports as written is on the disk: its data synced before its name points at it,
// the directory synced after.
TEST(MachineFiles, ExportAndImportSyncTheDataBeforeTheyNameIt) {
    if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "no strace to see the order of the calls";
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    TemporaryMachine machine(SMALL_DRIVE);
    const std::string image = temporary.write("out.img", "an older export");

    // Export over an existing file: the new file's data synced before the rename, then its directory.
    auto calls = tracedCalls({"export", machine.path(), image}, at, temporary);
    const std::size_t named = firstCall(calls, "rename", "\"" + image + "\"");
    ASSERT_LT(named, calls.size()) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "</"), named) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "<" + at + ">", named), calls.size()) << listed(calls);

    // Import into a new directory: the image synced before the staged machine takes its name.
    calls = tracedCalls({"import", at + "/new", image, "--geometry", "20x2"}, at, temporary);
    const std::size_t made = firstCall(calls, "rename", "\"" + at + "/new\"");
    ASSERT_LT(made, calls.size()) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "/drive0.img>"), made) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "<" + at + ">", made), calls.size()) << listed(calls);

    // Import into an existing machine: the image synced, and the names it was moved to, before
    // machine.txt names it.
    calls = tracedCalls({"import", machine.path(), image, "--geometry", "20x2"}, at, temporary);
    const std::size_t described = firstCall(calls, "rename", "\"" + machine.path() + "/machine.txt\"");
    ASSERT_LT(described, calls.size()) << listed(calls);
    const std::size_t moved = firstCall(calls, "rename", "/drive0-imported.img\"");
    ASSERT_LT(moved, described) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "/drive0.img>"), moved) << listed(calls);
    EXPECT_LT(firstCall(calls, "fsync", "<" + machine.path() + ">", moved), described) << listed(calls);
    EXPECT_EQ(fileBytes(machine.path() + "/drive0-imported.img"), fileBytes(image));
}

// Two commands making one new machine directory at once: one wins, the other is refused for it,
// and the directory is the winner's whole machine, with nothing staged left beside it.
TEST(MachineFiles, OfTwoCommandsMakingOneNewDirectoryOneWins) {
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    TemporaryMachine source(SMALL_DRIVE);
    const std::string image = at + "/source.img";
    ASSERT_EQ(tool({"export", source.path(), image}, at).exitStatus, 0);
    const std::vector<std::string> importIt = {"import", "m", image, "--geometry", "20x2"};
    const std::vector<std::string> initIt = {"init", "m", "--drive0", "20x2"};
    const struct {
        const char* name;
        std::vector<std::string> first, second;
    } pairs[] = {{"two imports", importIt, importIt}, {"two inits", initIt, initIt}, {"an init and an import", initIt, importIt}};
    for (const auto& pair : pairs) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(std::string(pair.name) + ", round " + std::to_string(round));
            const bool intoEmpty = round % 2 == 1;  // an empty directory is as new
            if (intoEmpty) fs::create_directory(at + "/m");
            ProcessResult one;
            ProcessResult other;
            std::thread first([&] { one = tool(pair.first, at); });
            std::thread second([&] { other = tool(pair.second, at); });
            first.join();
            second.join();
            // Exactly one made the directory. The other was refused for it, or, an import that
            // started once the machine was there, replaced its drive as in any existing machine.
            const auto madeIt = [](const ProcessResult& result) {
                return result.exitStatus == 0 && result.standardOutput.rfind("made m: ", 0) == 0;
            };
            ASSERT_EQ(madeIt(one) + madeIt(other), 1) << one.standardOutput << one.standardError << other.standardOutput
                                                       << other.standardError;
            const ProcessResult& lost = madeIt(one) ? other : one;
            if (lost.exitStatus == 0) {
                EXPECT_EQ(lost.standardOutput.rfind("m: drive 0 imported from ", 0), 0u) << lost.standardOutput;
            } else {
                EXPECT_EQ(lost.exitStatus, 2);
                EXPECT_NE(lost.standardError.find("m: exists already; a new machine needs a new or empty directory"),
                          std::string::npos)
                    << lost.standardError;
            }
            const ProcessResult shown = tool({"show", "m"}, at);
            EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
            std::set<std::string> beside;
            for (const auto& entry : fs::directory_iterator(at)) beside.insert(entry.path().filename().string());
            EXPECT_EQ(beside, (std::set<std::string>{"m", "source.img"}));
            fs::remove_all(at + "/m");
        }
    }
}

TEST(MachineFiles, MachineFilesAreTakenOnlyAsRegularFilesOfBoundedSize) {
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    const auto replaceWith = [](const std::string& kind) {
        return [kind](const std::string& path) {
            fs::remove(path);
            if (kind == "fifo") {
                ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            }
            if (kind == "directory") fs::create_directory(path);
        };
    };
    const auto describeDefects = [](const std::string& file) {
        return [file](const std::string& machineTxt) {
            std::string text = fileBytes(machineTxt);
            const std::string key = "drive0.defects = drive0-defects.txt";
            text.replace(text.find(key), key.size(), "drive0.defects = " + file);
            std::ofstream(machineTxt, std::ios::trunc) << text;
        };
    };
    const auto linesOfDefects = [](std::size_t lines) {
        return [lines](const std::string& path) {
            std::string text;
            for (std::size_t i = 0; i < lines; ++i) text += i == 0 ? "3 1 5 ecc\n" : "# note\n";
            std::ofstream(path, std::ios::trunc) << text;
        };
    };
    const struct {
        const char* mistake;
        const char* file;  // in the machine directory
        std::function<void(const std::string&)> make;
        const char* message;  // nullptr: show works
    } cases[] = {
        {"machine.txt a directory", "machine.txt", replaceWith("directory"), "machine.txt: is a directory"},
        {"machine.txt a FIFO", "machine.txt", replaceWith("fifo"), "machine.txt: is a FIFO"},
        {"the image a FIFO", "drive0.img", replaceWith("fifo"), "drive0.img: is a FIFO"},
        {"the image a directory", "drive0.img", replaceWith("directory"), "drive0.img: is a directory"},
        {"the format state a FIFO", "drive0.img.format", replaceWith("fifo"), "drive0.img.format: is a FIFO"},
        {"the format log a FIFO", "drive0.img.format-log", replaceWith("fifo"), "drive0.img.format-log: is a FIFO"},
        {"the defect list a FIFO", "drive0-defects.txt", replaceWith("fifo"), "drive0-defects.txt: is a FIFO"},
        {"the defect list a device", "machine.txt", describeDefects("/dev/zero"), "/dev/zero: is a character device"},
        {"a defect list of too many lines", "drive0-defects.txt", linesOfDefects(100001),
         "drive0-defects.txt: has 100001 lines; a defect list holds at most 100000"},
        {"a defect list of the most lines", "drive0-defects.txt", linesOfDefects(100000), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mistake);
        TemporaryMachine machine(SMALL_DRIVE);
        c.make(machine.path() + "/" + c.file);
        const ProcessResult shown = toolWithin({"show", machine.path()}, at);
        if (c.message == nullptr) {
            EXPECT_EQ(shown.exitStatus, 0) << shown.standardError;
            continue;
        }
        EXPECT_EQ(shown.exitStatus, 2);
        EXPECT_NE(shown.standardError.find(c.message), std::string::npos) << shown.standardError;
    }
    // An image to import that is a FIFO is refused, not waited on.
    ASSERT_EQ(::mkfifo((at + "/fifo.img").c_str(), 0644), 0);
    const ProcessResult imported = toolWithin({"import", at + "/new", at + "/fifo.img", "--geometry", "20x2"}, at);
    EXPECT_EQ(imported.exitStatus, 2);
    EXPECT_NE(imported.standardError.find("fifo.img: is a FIFO"), std::string::npos) << imported.standardError;
    EXPECT_FALSE(fs::exists(at + "/new"));
}

// What killed commands and runs left, recognised by its names and held by no one, goes when the
// machine is next opened to work on; what anything else named, or a living process holds, stays,
// and only looking at the machine removes nothing.
TEST(MachineFiles, LeftoversOfKilledCommandsGoAtTheNextStartAndNothingElse) {
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    ASSERT_EQ(tool({"init", "m", "--drive0", "20x2"}, at).exitStatus, 0);
    const std::string m = at + "/m";
    const auto made = [&](const std::string& name, bool directory) {
        if (directory) {
            fs::create_directories(at + "/" + name);
            temporary.write(name + "/drive0.img", "staged");
        } else {
            temporary.write(name, "left");
        }
    };
    const struct {
        std::string name;
        bool directory;
        bool removed;
    } entries[] = {
        {"m/.korvel-Ab12Cd", false, true},              // a file replaced whole, killed before its rename
        {"m/.korvel-import-Xy34Zw", true, true},        // an import's staging directory
        {"m/.korvel-import", true, true},               // the staging directory of earlier versions
        {"m/.drive0.img.123456789.part", false, true},  // an export's temporary of earlier versions
        {".m.korvel-new-Qr56St", true, true},           // a new machine's staging beside it
        {".m.korvel-import", true, true},               // the same of earlier versions
        {"m/.korvel-Held01", false, false},             // held by a living process
        {"m/notes.txt", false, false},
        {"m/.hidden.part", false, false},
        {"m/drive0.img.part", false, false},
        {".other.korvel-new-Qr56St", true, false},      // another machine's
        {"m/.korvel-notes", true, false},               // a user's, only alike
        {"m/.korvel-import-longername", true, false},
        {"m/.korvel-Ab12Cd.txt", false, false},
    };
    for (const auto& entry : entries) made(entry.name, entry.directory);
    const int held = ::open((m + "/.korvel-Held01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);

    ASSERT_TRUE(host::MachineDirectory::load(m, host::ImageAccess::READ_ONLY));
    for (const auto& entry : entries) EXPECT_TRUE(fs::exists(at + "/" + entry.name)) << entry.name << " after a look";
    ASSERT_TRUE(host::MachineDirectory::load(m));
    for (const auto& entry : entries) EXPECT_EQ(fs::exists(at + "/" + entry.name), !entry.removed) << entry.name;
    ::close(held);
    EXPECT_EQ(tool({"show", "m"}, at).exitStatus, 0);
}

// show, show --json, export and map only read: they work on a machine directory mounted read-only,
// and are still refused while a run holds the machine.
TEST(MachineFiles, TheVerbsThatOnlyReadWorkOnAReadOnlyMachine) {
    TemporaryDirectory temporary;
    const std::string& at = temporary.path();
    ASSERT_EQ(tool({"init", "m", "--drive0", "20x2"}, at).exitStatus, 0);
    const std::vector<std::vector<std::string>> verbs = {
        {"show", "ro"}, {"show", "ro", "--json"}, {"export", "ro", at + "/out.img"}, {"map", "ro", at + "/out.svg"}};

    // A run holds the image for itself alone: while it does, each verb is refused.
    fs::create_symlink(at + "/m", at + "/ro");
    {
        const int image = ::open((at + "/m/drive0.img").c_str(), O_RDWR);
        ASSERT_EQ(::flock(image, LOCK_EX | LOCK_NB), 0);
        for (const auto& verb : verbs) expectRefused(verb, "drive0.img: is in use by another program", at);
        ::close(image);
    }
    fs::remove(at + "/ro");

    if (::geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
    fs::create_directory(at + "/ro");
    if (::mount((at + "/m").c_str(), (at + "/ro").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, (at + "/ro").c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::umount(((at + "/ro").c_str()));
        GTEST_SKIP() << "cannot bind-mount read-only here: " << std::strerror(errno);
    }
    const auto before = tree(at + "/m");
    for (const auto& verb : verbs) {
        const ProcessResult result = tool(verb, at);
        EXPECT_EQ(result.exitStatus, 0) << verb[0] << ": " << result.standardError;
    }
    EXPECT_EQ(fileBytes(at + "/out.img"), fileBytes(at + "/m/drive0.img"));
    EXPECT_NE(fileBytes(at + "/out.svg").find("<svg"), std::string::npos);
    EXPECT_EQ(tree(at + "/m"), before);
    // A run, which writes, is still refused there.
    expectRefused({"import", "ro", at + "/out.img", "--geometry", "20x2"}, "Read-only file system", at);
    EXPECT_EQ(::umount((at + "/ro").c_str()), 0);
}

}  // namespace
}  // namespace korvel
