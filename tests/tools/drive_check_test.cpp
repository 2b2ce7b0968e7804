// korvel-machine check as a user runs it: a clean machine passes; each kind of damage to an image,
// its snapshot or its format log is one line naming it (exit status 1), two are two lines; a log
// cut short by a kill is clean; what check cannot look at ends it with status 2. It writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "machine_tool.h"
#include "platform/pc/disk_format_state.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

std::string logRecord(std::uint32_t track, const pc::TrackFormat& format) {
    const auto record = pc::FormatLogRecord::of(track, format);
    return std::string(record.bytes().begin(), record.bytes().end());
}

// A record whose track is formatted with 20 sectors: its checksum right, its meaning impossible.
std::string recordOfTwentySectors(std::uint32_t track) {
    std::string bytes = logRecord(track, pc::TrackFormat::interleaved(0, 0, 17, 1));
    bytes[4 + 1] = 20;
    std::array<std::uint8_t, pc::FormatLogRecord::SIZE> raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    const auto format = pc::TrackFormat::fromBytes(std::span(raw).subspan(4).first<pc::TrackFormat::SIZE>());
    return logRecord(track, format);
}

TEST(DriveCheck, ACleanMachineSaysSoAndEachDamageIsALine) {
    const std::string good = logRecord(5, pc::TrackFormat::interleaved(1, 1, 17, 2));
    struct Case {
        const char* what;
        std::function<void(const std::string& machine)> damage;
        std::vector<std::string> lines;  // what the lines say after the machine's path and "/"; none: clean
    };
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const auto append = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    };
    const Case cases[] = {
        {"clean", [](const std::string&) {}, {}},
        {"a log of intact records, the last cut short by a kill",
         [&](const std::string& m) { write(m + "/drive0.img.format-log", good + good + good.substr(0, 40)); }, {}},
        {"a short image", [](const std::string& m) { fs::resize_file(m + "/drive0.img", 21411840 - 8704); },
         {"drive0.img: holds 21403136 bytes of drive data, not the 21411840 of its geometry 615 x 4 x 17"}},
        {"a long image", [](const std::string& m) { fs::resize_file(m + "/drive0.img", 21411840 + 512); },
         {"drive0.img: holds 21412352 bytes of drive data, not the 21411840 of its geometry 615 x 4 x 17"}},
        {"no image", [](const std::string& m) { fs::remove(m + "/drive0.img"); },
         {"drive0.img: cannot read: No such file or directory"}},
        {"a snapshot changed in a track", [&](const std::string& m) {
             std::string bytes = fileBytes(m + "/drive0.img.format");
             bytes[32 + 88 * 7 + 3] ^= 1;
             write(m + "/drive0.img.format", bytes);
         },
         {"drive0.img.format: "}},
        {"no snapshot", [](const std::string& m) { fs::remove(m + "/drive0.img.format"); },
         {"drive0.img.format: cannot read: No such file or directory"}},
        {"a log record beyond the drive", [&](const std::string& m) { write(m + "/drive0.img.format-log", good + logRecord(2460, {})); },
         {"drive0.img.format-log: record 2 of 2 names track 2460, beyond the drive's 2460 (nothing from it on is applied)"}},
        {"a damaged log record before others",
         [&](const std::string& m) {
             std::string damaged = good;
             damaged[50] ^= 1;
             write(m + "/drive0.img.format-log", good + damaged + good + good);
         },
         {"drive0.img.format-log: record 2 of 4 is damaged: the 2 after it are never applied"}},
        {"a log record of an impossible track", [&](const std::string& m) { write(m + "/drive0.img.format-log", recordOfTwentySectors(9)); },
         {"drive0.img.format-log: record 1 of 1, for the track at cylinder 2 head 1: it lays down 20 sectors, more than 17"}},
        {"two problems",
         [&](const std::string& m) {
             fs::resize_file(m + "/drive0.img", 512);
             append(m + "/drive0.img.format-log", logRecord(99999, {}));
         },
         {"drive0.img: holds 512 bytes of drive data", "drive0.img.format-log: record 1 of 1 names track 99999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryMachine machine;
        c.damage(machine.path());
        const std::string before = fileBytes(machine.path() + "/drive0.img.format") + fileBytes(machine.path() + "/machine.txt");
        const ProcessResult check = tool({"check", machine.path()}, machine.path());
        EXPECT_EQ(fileBytes(machine.path() + "/drive0.img.format") + fileBytes(machine.path() + "/machine.txt"), before);
        if (c.lines.empty()) {
            EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
            EXPECT_EQ(check.standardOutput, "drive 0 (drive0.img, raw image): image, container and format state agree\n");
            continue;
        }
        EXPECT_EQ(check.exitStatus, 1) << check.standardError;
        std::vector<std::string> lines;
        std::istringstream out(check.standardOutput);
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.lines.size()) << check.standardOutput;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with(machine.path() + "/" + c.lines[i])) << lines[i];
        }
    }
}

TEST(DriveCheck, LooksAtTheDriveAskedAndSaysWhenItCannotLook) {
    TemporaryMachine machine({"--drive1", "3"});
    fs::resize_file(machine.path() + "/drive0.img", 512);
    const ProcessResult second = tool({"check", machine.path(), "--drive", "1"}, machine.path());
    EXPECT_EQ(second.exitStatus, 0) << second.standardOutput << second.standardError;
    EXPECT_EQ(second.standardOutput, "drive 1 (drive1.img, raw image): image, container and format state agree\n");
    EXPECT_EQ(tool({"check", machine.path()}, machine.path()).exitStatus, 1);

    TemporaryMachine single;
    TemporaryDirectory temporary;
    temporary.write("broken/machine.txt", "drive0.geometry = 2000x4x17\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"check", single.path(), "--drive", "1"}, "has no drive 1"},
        {{"check", temporary.path() + "/none"}, "none: is not a machine directory"},
        {{"check", temporary.path() + "/broken"}, "broken/machine.txt:1:"},
        {{"check", temporary.path()}, "machine.txt: cannot read"},
        {{"check", single.path(), "--drive", "2"}, "drive 2 is out of range (0 or 1)"},
    };
    for (const Case& c : cases) expectRefused(c.arguments, c.message, temporary.path());
}

}  // namespace
}  // namespace korvel
