// korvel-machine check as a user runs it: a clean machine passes; each kind of damage to an image,
// its snapshot or its format log is one line naming it (exit status 1), two are two lines; a log
// cut short by a kill is clean; what check cannot look at ends it with status 2. On a fixed VHD, a
// dynamic VHD and an HDI attached in place, each damage of the container (its table, bitmaps,
// footers, header, length) is a line too. It writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine_tool.h"
#include "support/file_tree.h"
#include "platform/pc/disk_format_state.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// These tests damage a machine's drive files, run the check command on them and compare its exit
// status and output lines with what each damage should give. The helpers build log records and
// patch bytes, and expectReport judges every report the first two tests get. Each of those tests
// walks a table of cases, starting from fresh files per case so that damage cannot carry over. The
// order within a case matters: build intact files, damage them, record their bytes, run check,
// then compare. The last test covers choosing a drive and the refusals.
std::string logRecord(std::uint32_t track, const pc::TrackFormat& format) {
    const auto record = pc::FormatLogRecord::of(track, format);
    return std::string(record.bytes().begin(), record.bytes().end());
}

// A record whose track is formatted with 20 sectors: its checksum right, its meaning impossible.
std::string recordOfTwentySectors(std::uint32_t track) {
    std::string bytes = logRecord(track, pc::TrackFormat::interleaved(0, 0, 17, 1));
    // The format begins at byte 4 of a record, so this is the format's second byte, its sector
    // count.
    bytes[4 + 1] = 20;
    std::array<std::uint8_t, pc::FormatLogRecord::SIZE> raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    // The changed format is read back and made into a new record, so the checksum is computed over
    // the 20. Without this step the record would be reported as damaged, as a flipped byte is, and
    // its meaning would never be looked at.
    const auto format = pc::TrackFormat::fromBytes(std::span(raw).subspan(4).first<pc::TrackFormat::SIZE>());
    return logRecord(track, format);
}

// Check's report: exit status 0 and `clean` when `lineStarts` is empty, else status 1 and one
// line starting with each of them, in order.
void expectReport(const ProcessResult& check, const std::string& clean, const std::vector<std::string>& lineStarts) {
    // An empty list means no damage was made, so the whole output must equal `clean`. Both streams
    // are printed on failure, since an unexpected problem line would be on standard output.
    if (lineStarts.empty()) {
        EXPECT_EQ(check.exitStatus, 0) << check.standardOutput << check.standardError;
        EXPECT_EQ(check.standardOutput, clean);
        return;
    }
    EXPECT_EQ(check.exitStatus, 1) << check.standardError;
    std::vector<std::string> lines;
    std::istringstream out(check.standardOutput);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    // The counts must agree before the loop, which indexes both lists by the same `i`. A failure
    // here returns from this helper only; the calling test goes on to its next case.
    ASSERT_EQ(lines.size(), lineStarts.size()) << check.standardOutput;
    // Only the start of a line is compared, so a case can name just the file and leave the wording
    // of the reason open.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(lineStarts[i])) << lines[i];
}

TEST(DriveCheck, ACleanMachineSaysSoAndEachDamageIsALine) {
    // With four heads, track 5 is cylinder 1 head 1 (5 = 1 x 4 + 1), so the record agrees with its
    // own format.
    const std::string good = logRecord(5, pc::TrackFormat::interleaved(1, 1, 17, 2));
    struct Case {
        const char* what;
        // Runs on a machine made for this case alone, before check is started.
        std::function<void(const std::string& machine)> damage;
        std::vector<std::string> lines;  // what the lines say after the machine's path and "/"; none: clean
    };
    const auto write = [](const std::string& path, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before check runs as another process.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    const auto append = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    };
    // The geometry holds 615 x 4 x 17 x 512 = 21411840 bytes. The short image lacks one track of
    // 17 x 512 = 8704 bytes, leaving 21403136; the long one has one sector more, 21412352. Tracks
    // count from 0, so 2459 is the last and 2460 the first beyond the drive. Track 9 is cylinder 2
    // head 1, since 9 = 2 x 4 + 1.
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
             // Track entries of 88 bytes follow 32 bytes at the start, so this flips one bit in
             // the entry of track 7, at byte 32 + 616 + 3 = 651.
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
             // One flipped bit leaves the record's length alone, so the intact records after it
             // still lie on record boundaries and can be counted: four in all, two of them after
             // the damaged one.
             damaged[50] ^= 1;
             write(m + "/drive0.img.format-log", good + damaged + good + good);
         },
         {"drive0.img.format-log: record 2 of 4 is damaged: the 2 after it are never applied"}},
        {"a log record of an impossible track", [&](const std::string& m) { write(m + "/drive0.img.format-log", recordOfTwentySectors(9)); },
         {"drive0.img.format-log: record 1 of 1, for the track at cylinder 2 head 1: it lays down 20 sectors, more than 17"}},
        {"two problems",
         [&](const std::string& m) {
             // The image and the log are damaged independently, and the expected lines put the
             // image first. A check that stopped at its first problem would fail this case.
             fs::resize_file(m + "/drive0.img", 512);
             append(m + "/drive0.img.format-log", logRecord(99999, {}));
         },
         {"drive0.img: holds 512 bytes of drive data", "drive0.img.format-log: record 1 of 1 names track 99999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryMachine machine;
        c.damage(machine.path());
        // Read after the damage, so a difference later can only come from running check.
        const std::string before = fileBytes(machine.path() + "/drive0.img.format") + fileBytes(machine.path() + "/machine.txt");
        const ProcessResult check = tool({"check", machine.path()}, machine.path());
        EXPECT_EQ(fileBytes(machine.path() + "/drive0.img.format") + fileBytes(machine.path() + "/machine.txt"), before);
        std::vector<std::string> starts;
        for (const std::string& line : c.lines) starts.push_back(machine.path() + "/" + line);
        expectReport(check, "drive 0 (drive0.img, raw image): image, container and format state agree\n", starts);
    }
}

// A byte string's 32-bit big-endian word at `at` set to `value`.
void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value) {
    // The highest byte goes first: 4101 is 0x1005 and is stored as 00 00 10 05. The four bytes
    // must already exist, because indexing does not extend the string.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

TEST(DriveCheck, OnAFileAttachedInPlaceEachDamageOfItsContainerIsALineAndNothingIsWritten) {
    constexpr std::size_t DATA_BYTES = 615u * 4 * 17 * 512;
    constexpr std::size_t TRACK = 17 * 512;
    TemporaryDirectory temporary;
    // The drive's data in tracks 0 and 300: a dynamic VHD of blocks 0 and 1 (2 MiB each), in the
    // file after its footer copy (512 bytes), header (1024) and table (512): block 0's bitmap at
    // sector 4, block 1's at sector 4 + 1 + 4096.
    TemporaryMachine source;
    {
        // Opening for both reading and writing keeps the image's contents; opening for output
        // alone would empty it. The enclosing block closes the stream before export reads the
        // file.
        std::fstream image(source.path() + "/drive0.img", std::ios::binary | std::ios::in | std::ios::out);
        // Track 300 starts at byte 300 x 8704 = 2611200, past the first 2097152-byte block and
        // wholly inside the second, so exactly two blocks hold data.
        for (const std::size_t track : {0u, 300u}) {
            image.seekp(static_cast<std::streamoff>(track * TRACK));
            image << std::string(TRACK, '\x5A');
        }
    }
    std::map<std::string, std::string> made;  // by --as
    for (const char* as : {"vhd", "vhd-dynamic", "hdi"}) {
        const std::string file = temporary.path() + "/made." + as;
        ASSERT_EQ(tool({"export", source.path(), file, "--as", as}, "/").exitStatus, 0);
        made[as] = fileBytes(file);
    }
    constexpr std::size_t TABLE_AT = 1536;
    // These are sector numbers, as the table stores them. The 2048 bytes ahead of block 0 are 4
    // sectors; block 0 then takes 1 bitmap sector and 4096 data sectors, which puts block 1 at
    // 4101.
    constexpr std::uint32_t BLOCK_0 = 4, BLOCK_1 = 4 + 1 + 4096;
    const std::size_t dynamicBytes = made["vhd-dynamic"].size();
    // The cases patch fixed offsets, so the layout is confirmed first: 2048 + 2 x 2097664 + 512 =
    // 4197888 bytes. With another layout they would damage something other than what they name.
    ASSERT_EQ(dynamicBytes, 2048 + 2 * (512 + (2u << 20)) + 512) << "not the dynamic VHD the cases damage";
    // The length is given because the literal contains zero bytes, which would otherwise end it at
    // once. The two words are sectors 4 and 4101.
    ASSERT_EQ(made["vhd-dynamic"].substr(TABLE_AT, 8), std::string("\0\0\0\x04\0\0\x10\x05", 8));
    // A file as made, then changed.
    const auto changed = [&](const char* as, const std::function<void(std::string&)>& change) {
        // `as` and `change` are copied because they are parameters gone by the time the returned
        // function runs; `made` is a local of the test and outlives it. The change is applied to a
        // copy, so later cases still find the exported bytes intact.
        return [&, as, change](const std::string&) {
            std::string bytes = made[as];
            change(bytes);
            return bytes;
        };
    };
    const auto entry = [&](unsigned block, std::uint32_t sector) {
        // The offset is that of a 4-byte table entry, so block 1's is at 1536 + 4 = 1540. Only the
        // pointer moves; the block's own bytes stay where they were.
        return changed("vhd-dynamic", [=](std::string& bytes) { putBigEndian(bytes, TABLE_AT + 4 * block, sector); });
    };
    const auto cut = [&](const char* as, std::size_t from, std::size_t bytes) {
        // Erasing from the middle moves the bytes behind it down, so a cut ahead of the footer
        // shortens the file and still leaves the footer at its end.
        return changed(as, [=](std::string& file) { file.erase(from, bytes); });
    };
    const std::string footerAt = std::to_string(dynamicBytes - 512);
    struct Case {
        const char* what;
        const char* as;
        std::function<std::string(const std::string& machine)> file;  // the attached file's new bytes
        std::function<void(const std::string& machine)> state;         // damage to the format state
        std::vector<std::string> lines;  // what the lines say after the file's or the machine's path; none: clean
    };
    const auto keep = [&](const char* as) { return [&, as](const std::string&) { return made[as]; }; };
    const auto noState = [](const std::string&) {};
    // Entry 1 << 20 is byte 1048576 x 512 = 536870912. Entry (4197888 - 1024) / 512 = 8197 leaves
    // room for the one bitmap sector before the footer and none for the data. Sector 3 is the
    // table itself, and sector 2 the second half of the header, which fills sectors 1 and 2.
    // Cutting 4096 bytes leaves the footer at 4193280, while block 1 needs the file up to 2099712
    // + 2097664 = 4197376.
    const Case cases[] = {
        {"a clean dynamic VHD", "vhd-dynamic", keep("vhd-dynamic"), noState, {}},
        {"a clean fixed VHD", "vhd", keep("vhd"), noState, {}},
        {"a clean HDI", "hdi", keep("hdi"), noState, {}},
        {"a table entry past the file's end", "vhd-dynamic", entry(1, 1u << 20), noState,
         {": is a damaged dynamic VHD: block 1 at 536870912 lies outside the file"}},
        {"a block whose bitmap is in the file and its data past the end", "vhd-dynamic",
         entry(1, static_cast<std::uint32_t>((dynamicBytes - 1024) / 512)), noState,
         {": is a damaged dynamic VHD: block 1 at " + std::to_string(dynamicBytes - 1024) + " lies outside the file"}},
        {"two table entries of one block", "vhd-dynamic", entry(1, BLOCK_0), noState,
         {": is a damaged dynamic VHD: block 0 and block 1 overlap"}},
        {"a bitmap over the table", "vhd-dynamic", entry(0, TABLE_AT / 512), noState,
         {": is a damaged dynamic VHD: the block allocation table and block 0 overlap"}},
        {"a bitmap over the dynamic disk header", "vhd-dynamic", entry(1, 2), noState,
         {": is a damaged dynamic VHD: the dynamic disk header and block 1 overlap"}},
        {"a footer copy that is not the footer", "vhd-dynamic",
         changed("vhd-dynamic", [](std::string& bytes) { bytes[100] = 1; }), noState,
         {": is a dynamic VHD whose copy of the footer at its start differs from its footer"}},
        {"a dynamic VHD cut short, its footer kept", "vhd-dynamic", cut("vhd-dynamic", dynamicBytes - 512 - 4096, 4096), noState,
         {": is a damaged dynamic VHD: block 1 at " + std::to_string(BLOCK_1 * 512u) + " lies outside the file"}},
        {"a dynamic VHD cut short with its footer", "vhd-dynamic", cut("vhd-dynamic", dynamicBytes - 4096, 4096), noState,
         {": is a VHD whose footer at the end is missing or damaged"}},
        {"a fixed VHD cut short, its footer kept", "vhd", cut("vhd", DATA_BYTES - TRACK, TRACK), noState,
         {": has a damaged VHD footer: it gives 21411840 bytes of data, the file holds 21403136 before the footer"}},
        {"an HDI cut short", "hdi", cut("hdi", 4096 + DATA_BYTES - TRACK, TRACK), noState,
         {": has a damaged HDI header: it gives 21411840 bytes of data, the file holds 21403136 after the header"}},
        {"an HDI header of another geometry of the same size", "hdi",
         changed("hdi", [](std::string& bytes) {
             // 410 x 6 is 2460 tracks, as 615 x 4 is, so the data size still fits and only the
             // comparison with the drive's geometry can catch this. The cylinder count is stored
             // low byte first: 410 is 154 + 1 x 256.
             bytes[0x18] = 6;                            // heads
             bytes[0x1C] = static_cast<char>(410 % 256);  // cylinders
             bytes[0x1D] = static_cast<char>(410 / 256);
         }),
         noState, {": its HDI header gives the geometry 410 x 6 x 17, not the drive's 615 x 4 x 17"}},
        {"a log record beyond the drive", "hdi", keep("hdi"),
         [](const std::string& m) {
             // For an attached file the format log is in the machine's directory, not beside the
             // file, so the expected line starts with "/".
             std::ofstream(m + "/drive0-attached.format-log", std::ios::binary) << logRecord(2460, {});
         },
         {"/drive0-attached.format-log: record 1 of 1 names track 2460, beyond the drive's 2460 (nothing from it on is applied)"}},
        {"a damaged table and a log record beyond the drive", "vhd-dynamic", entry(0, BLOCK_1), [](const std::string& m) {
             // Both table entries now give sector 4101. The unreadable container must not keep the
             // log from being examined, and its line comes first.
             std::ofstream(m + "/drive0-attached.format-log", std::ios::binary) << logRecord(99999, {});
         },
         {": is a damaged dynamic VHD: block 0 and block 1 overlap", "/drive0-attached.format-log: record 1 of 1 names track 99999"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory place;
        const std::string file = place.path() + "/disk." + c.as;
        const std::string machine = place.path() + "/m";
        // The file is attached while intact and damaged only afterwards, so the machine records a
        // good drive and the damage is left for check to find.
        std::ofstream(file, std::ios::binary) << made[c.as];
        const ProcessResult attached = tool({"attach", machine, file, "--geometry", "615x4"}, "/");
        ASSERT_EQ(attached.exitStatus, 0) << attached.standardError;
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.file(machine);
        c.state(machine);
        // Taken after both kinds of damage and just before check, so the comparisons below concern
        // check alone.
        const std::string fileBefore = fileBytes(file);
        const FileTree machineBefore = readTree(machine);
        const ProcessResult check = tool({"check", machine}, place.path());
        // Compared as a plain condition because a failed equality check would print megabytes of
        // both files.
        EXPECT_TRUE(fileBytes(file) == fileBefore) << "check wrote to the file";
        EXPECT_EQ(readTree(machine), machineBefore) << "check wrote in the machine";
        std::vector<std::string> starts;
        // A line starting with "/" names a file in the machine's directory; the others begin with
        // ":" and follow the attached file's own path.
        for (const std::string& line : c.lines) starts.push_back((line.starts_with("/") ? machine : file) + line);
        const std::string container = std::string(c.as) == "hdi" ? "HDI image" : std::string(c.as) == "vhd" ? "fixed VHD" : "dynamic VHD";
        expectReport(check, "drive 0 (" + file + ", " + container + "): image, container and format state agree\n", starts);
    }
}

TEST(DriveCheck, LooksAtTheDriveAskedAndSaysWhenItCannotLook) {
    TemporaryMachine machine({"--drive1", "3"});
    // Drive 0 is damaged so that a clean report for drive 1 shows that `--drive` really limits the
    // check.
    fs::resize_file(machine.path() + "/drive0.img", 512);
    const ProcessResult second = tool({"check", machine.path(), "--drive", "1"}, machine.path());
    EXPECT_EQ(second.exitStatus, 0) << second.standardOutput << second.standardError;
    EXPECT_EQ(second.standardOutput, "drive 1 (drive1.img, raw image): image, container and format state agree\n");
    // Without `--drive` the damage to drive 0 is found, which also proves that the clean result
    // above did not come from an undamaged machine.
    EXPECT_EQ(tool({"check", machine.path()}, machine.path()).exitStatus, 1);

    TemporaryMachine single;
    TemporaryDirectory temporary;
    temporary.write("broken/machine.txt", "drive0.geometry = 2000x4x17\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // None of these reaches a drive's files: the drive is absent or out of range, the directory
    // does not exist, or its machine.txt is missing or unusable. They are therefore refusals and
    // not problem lines with status 1.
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
