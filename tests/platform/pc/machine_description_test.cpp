// The machine description: what it reads, that the writer's text reads back the same, and a
// message naming the file, the line and the problem for each kind of mistake.
#include <gtest/gtest.h>

#include "platform/pc/machine_description.h"

namespace korvel::pc {
namespace {

// A full round trip: the description is written as text, read back and compared as a whole. The
// values sit at the edges of what the reader accepts, with 1024 cylinders, 16 heads and CMOS types
// 1 and 15, and the two drives differ in interleave, responding and defect file, so that both the
// set and the empty form of a key are covered.
TEST(MachineDescription, ReadsWhatTheWriterWrites) {
    MachineDescription description;
    description.adapter = AdapterKind::MONOCHROME;
    // 2^64 - 1, the largest seed that fits. One more is refused as a malformed number in the table
    // of mistakes below.
    description.seed = 18446744073709551615ull;
    description.drives[0] = DriveDescription{{1024, 16, 17}, 1, 2, true, "drive0.img", "drive0-defects.txt", {}};
    // A drive whose timing model differs from the default in every key, fractions of a ms included.
    DriveTimingParameters slow{3000, 12500, 70001, 150000, 3, 2050, 1, 2500, 2};
    description.drives[1] = DriveDescription{{306, 4, 16}, 15, std::nullopt, false, "second.img", "", slow};
    // An empty entry between filled ones checks that the entries keep their places through the
    // text.
    description.dosDrives = {"a", "", "current", "/tmp/d"};
    const auto read = parseMachineDescription(formatMachineDescription(description), "machine.txt");
    // ASSERT rather than EXPECT, because the lines after it dereference the result, which holds a
    // problem instead of a description when parsing fails.
    ASSERT_TRUE(read) << read.problem().text();
    EXPECT_EQ(*read, description);
    // Drive 0's type goes in the high four bits and drive 1's in the low four: types 1 and 15 give
    // 1 << 4 | 15 = 0x1F.
    EXPECT_EQ(read->cmosFixedDiskTypes(), 0x1F);
}

TEST(MachineDescription, HandWrittenDefaults) {
    // Geometry and image are the two keys a drive cannot do without. The text also has a trailing
    // # comment, which must not become part of the value.
    const auto read = parseMachineDescription("drive0.geometry = 615x4   # type 2\ndrive0.image = d.img\n", "m");
    ASSERT_TRUE(read) << read.problem().text();
    EXPECT_EQ(read->adapter, AdapterKind::COLOUR);
    // The third number of the geometry was left out, so the sectors per track come out as 17.
    EXPECT_EQ(read->drives[0]->geometry, (DiskGeometry{615, 4, 17}));
    EXPECT_EQ(read->drives[0]->cmosType, 1);
    EXPECT_FALSE(read->drives[0]->factoryInterleave);
    EXPECT_TRUE(read->drives[0]->responding);
    EXPECT_EQ(read->drives[0]->timing, DriveTimingParameters{});  // the period AT drive
    EXPECT_EQ(read->installedDrives(), 1u);
}

TEST(MachineDescription, TimingKeysReadTimesInMsOrUs) {
    // Times are held in whole microseconds whichever unit the text uses, so 1.25 ms becomes 1250
    // and 800 us stays 800.
    const auto read = parseMachineDescription(
        "drive0.geometry = 615x4\ndrive0.image = d.img\ndrive0.head-switch = 1.25 ms\ndrive0.sector-transfer = 800 us\n"
        "drive0.seek-settle = 0 ms\ndrive0.spindle-rpm = 3000\n",
        "m");
    ASSERT_TRUE(read) << read.problem().text();
    // Starts from the defaults, so the comparison also proves that the timing keys left out of the
    // text keep theirs.
    DriveTimingParameters expected;
    expected.headSwitch = 1250;
    expected.sectorTransfer = 800;
    // Zero is a valid time, whereas a spindle speed of 0 is refused.
    expected.seekSettle = 0;
    expected.spindleRpm = 3000;
    EXPECT_EQ(read->drives[0]->timing, expected);
}

TEST(MachineDescription, MistakesNameTheFileLineAndProblem) {
    struct Case {
        const char* text;
        unsigned line;
        const char* problem;
    };
    // Many rows sit one step past a limit: 1025 cylinders, 17 heads, 18 sectors, CMOS type 16. A
    // fraction must come out as whole microseconds, so 1.2345 ms, which is 1234.5 us, is
    // malformed. Interleave 16 is within 1 to 16 but must also be below the drive's sector count,
    // so it fails on a 16-sector drive, and the line told is that of the interleave, not of the
    // geometry.
    const Case cases[] = {
        {"adapter = colour\ncolour = yes\n", 2, "unknown key \"colour\""},
        {"drive0.heads = 4\n", 1, "unknown key \"drive0.heads\""},
        {"drive2.image = x\n", 1, "unknown key \"drive2.image\""},
        {"adapter colour\n", 1, "expected KEY = VALUE"},
        {"adapter = cga\n", 1, "adapter must be colour or monochrome"},
        {"seed = 12a\n", 1, "malformed number \"12a\" for seed"},
        {"seed = 18446744073709551616\n", 1, "malformed number"},
        {"seed = 1\nseed = 2\n", 2, "given twice (first on line 1)"},
        {"drive0.geometry = 1025x4\ndrive0.image = d\n", 1, "beyond the AT's 1024 cylinders, 16 heads, 17 sectors"},
        {"drive0.geometry = 615x17\ndrive0.image = d\n", 1, "beyond the AT's"},
        {"drive0.geometry = 615x4x18\ndrive0.image = d\n", 1, "beyond the AT's"},
        {"drive0.geometry = 615x0\n", 1, "has no cylinders, heads or sectors"},
        {"drive0.geometry = 615 x 4\n", 1, "malformed geometry"},
        {"drive0.geometry = 615x4x17x1\n", 1, "malformed geometry"},
        {"drive0.cmos-type = 16\n", 1, "CMOS type 16 is out of range (1 to 15)"},
        {"drive0.cmos-type = two\n", 1, "malformed CMOS type \"two\" (1 to 15)"},
        {"drive0.factory-format = interleave 0\n", 1, "interleave 0 is out of range (1 to 16)"},
        {"drive0.factory-format = interleave -3\n", 1, "malformed interleave \"-3\""},
        {"drive0.factory-format = sometimes\n", 1, "factory-format must be"},
        {"drive0.geometry = 615x4x16\ndrive0.image = d\ndrive0.factory-format = interleave 16\n", 3, "not below the drive's 16"},
        {"drive0.responding = maybe\n", 1, "responding must be yes or no"},
        {"\n\ndrive0.image = d.img\n", 3, "drive0 has no drive0.geometry"},
        {"drive0.geometry = 615x4\n", 1, "drive0 has no drive0.image"},
        {"drive1.geometry = 615x4\ndrive1.image = e\n", 1, "drive1 needs a drive0"},
        {"drive0.head-switch = 2.2\n", 1, "malformed head-switch \"2.2\" (a time such as 10 ms"},
        {"drive0.head-switch = 2.2 s\n", 1, "malformed head-switch"},
        {"drive0.head-switch = 1.5 us\n", 1, "malformed head-switch"},
        {"drive0.head-switch = 1.2345 ms\n", 1, "malformed head-switch"},
        {"drive0.seek-full-stroke = 10001 ms\n", 1, "malformed seek-full-stroke"},
        {"drive0.spindle-rpm = 0\n", 1, "malformed spindle-rpm \"0\" (a number above 0)"},
        {"drive0.format-revolutions = many\n", 1, "malformed format-revolutions"},
    };
    for (const Case& c : cases) {
        const auto refused = parseMachineDescription(c.text, "/m/machine.txt");
        ASSERT_FALSE(refused) << c.text;
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, "/m/machine.txt") << c.text;
        EXPECT_EQ(problem.line, c.line) << c.text << " gave: " << problem.text();
        // The table holds just a telling part of each message, so the search is for a substring
        // and the rest of the wording may change.
        EXPECT_NE(problem.text().find(c.problem), std::string::npos) << c.text << " gave: " << problem.text();
    }
}

}  // namespace
}  // namespace korvel::pc
