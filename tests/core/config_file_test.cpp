/*
 * Checks how a config.txt is cut into lines, how its settings reach the program's fields, and how
 * they decide the display and its colours. Apart from the line-search test, each test puts a text
 * on the simulated C: drive, or none at all, through ConfigFixture, runs the start-up functions
 * and compares fields of Program. The text usually comes from settingLines and configText.
 * Settings are looked up by line number, so the tests lengthen, shorten or drop lines and then see
 * which values arrive and which keep their defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_file.h"
#include "core/display_selection.h"
#include "core/program.h"
#include "support/test_machine.h"

namespace korvel {
namespace {

// A config.txt of `lines` (1-based line k is lines[k - 1]), CR LF after each.
std::string configText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// 34 lines of headings with the given settings in place.
std::vector<std::string> settingLines(std::string override21, std::string choice27,
                                      std::string interleave32 = "Interleave:2") {
    // The filler "heading" holds no colon on purpose. A setting line without a colon takes the
    // value after the next colon in the text, so a colon in a filler line would change the results
    // of the tests that rely on this.
    std::vector<std::string> lines(34, "heading");
    const char* colours[] = {"c1:7", "c2:1", "c3:1", "c4:4", "c5:7", "c6:1", "c7:7", "c8:2"};
    for (int i = 0; i < 8; ++i) lines[4 + i] = colours[i];
    lines[20] = std::move(override21);
    lines[26] = std::move(choice27);
    lines[31] = std::move(interleave32);
    lines[32] = "Formats:3";
    lines[33] = "Verifies:2";
    return lines;
}

TestMachineOptions withAdapter(pc::AdapterKind adapter) {
    TestMachineOptions options;
    options.adapter = adapter;
    return options;
}

struct ConfigFixture {
    // With nullopt the drive gets no CONFIG.TXT at all, which differs from passing an empty
    // string, where the file exists with no bytes.
    explicit ConfigFixture(std::optional<std::string> config,
                           pc::AdapterKind adapter = pc::AdapterKind::COLOUR)
        : machine(withAdapter(adapter)), program(machine.platform()) {
        if (config) machine.drive('C')->addFile("CONFIG.TXT", *config);
    }
    // Start-up's display steps: the settings, the monochrome defaults, the choice.
    void chooseDisplay() {
        // The monochrome defaults must be set before selectDisplay. With these two swapped they
        // would overwrite the segment, ports and colours it chose, and the colour cases would
        // fail.
        readStartupConfig(program);
        setMonochromeDisplay(program.ui);
        selectDisplay(program);
    }
    // Must stay declared before program: members are built in declaration order and program is
    // built from machine.platform(). Destruction runs in reverse, so the machine also outlives the
    // program that uses it.
    TestMachine machine;
    Program program;
};

// normalText, label, highlight, menuBox, blank, helpWindow, helpText, helpBorder
using SchemeBytes = std::array<std::uint8_t, 8>;
constexpr SchemeBytes BUILT_IN_COLOURS{0x71, 0x71, 0x47, 0x17, 0x70, 0x10, 0x17, 0x27};

SchemeBytes schemeBytes(const ColourScheme& s) {
    return {s.normalText, s.label, s.highlight, s.menuBox, s.blank, s.helpWindow, s.helpText, s.helpBorder};
}

TEST(FindConfigLine, FirstLineHoldsAtMost79CharactersOtherLines78) {
    struct Case { std::string text; std::size_t n; std::optional<std::size_t> start; };
    const std::string line79(79, 'a');
    const std::string line78(78, 'b');
    // n counts the lines to skip, and the result is the offset just behind them: 79 characters
    // plus CR LF give 81, and "a" with its line end (3) plus 78 + 2 gives 83. One character more
    // on a skipped line, or no line end, gives nullopt. Skipping no lines gives 0 for any text.
    const Case cases[] = {
        {line79 + "\r\nx\r\n", 1, 81},
        {std::string(80, 'a') + "\r\nx\r\n", 1, std::nullopt},
        {"a\r\n" + line78 + "\r\nx\r\n", 2, 3 + 80},
        {"a\r\n" + line78 + "b\r\nx\r\n", 2, std::nullopt},
        {"no line end", 1, std::nullopt},
        {"anything", 0, 0},
    };
    for (const Case& c : cases) {
        const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(c.text.data()),
                                                 c.text.size());
        EXPECT_EQ(findConfigLine(text, c.n), c.start) << "text of " << c.text.size() << " bytes, n " << c.n;
    }
}

TEST(ReadStartupConfig, TakesTheSettingsAtTheirLines) {
    struct Case {
        std::string interleaveLine;
        std::uint16_t interleave;
    };
    // A value that is present but invalid is stored as 0 and does not leave the default of 2. In
    // the last row the search runs on to "Formats:3", which is why 3 arrives.
    const Case cases[] = {
        {"Interleave:5", 5},
        {"Interleave: 5", 0},      // a blank after the colon makes the value invalid
        {"Interleave:", 0},        // present but empty
        {"Interleave:65536", 0},   // beyond 16 bits
        {"Interleave:65535", 65535},
        {"Interleave:-3", 0},
        {"Interleave 5", 3},       // no colon: the next line's value is taken
    };
    for (const Case& c : cases) {
        ConfigFixture f(configText(settingLines("o:0", "c:0", c.interleaveLine)));
        readStartupConfig(f.program);
        EXPECT_EQ(f.program.drive.parameters.interleave(), c.interleave) << c.interleaveLine;
    }
}

TEST(ReadStartupConfig, AMissingLineKeepsItAndTheLaterSettingsAsTheyWere) {
    const std::string full = configText(settingLines("o:1", "c:2", "Interleave:7"));
    std::vector<std::string> upTo32 = settingLines("o:1", "c:2", "Interleave:7");
    upTo32.resize(32);
    std::vector<std::string> longFirst = settingLines("o:1", "c:2", "Interleave:7");
    longFirst[0] = std::string(80, 'x');
    std::vector<std::string> noColonLeft = settingLines("o:1", "c:2", "Interleave:7");
    noColonLeft[33] = "Verifies 5";
    struct Case {
        const char* what;
        std::string text;
        std::uint8_t override, choice;
        std::uint16_t interleave, formats, verifies;
    };
    // Formats and verifies start at 3 and 2, so those numbers also appear where nothing was read.
    // The long first line makes every later line unreachable, hence defaults throughout.
    // "Verifies:29" without a line end is not taken and 2 stays, while "Verifies:9" closed by a CR
    // gives 9.
    const Case cases[] = {
        {"all lines", full, 1, 2, 7, 3, 2},
        {"no lines 33 and 34", configText(upTo32), 1, 2, 7, 3, 2},
        {"an 80-character first line", configText(longFirst), 0, 0, 2, 3, 2},
        {"no colon left for line 34", configText(noColonLeft), 1, 2, 7, 3, 2},
        // The last line must end within the bytes read; a carriage return is enough.
        {"line 34 without its line end", full.substr(0, full.size() - 2) + "9", 1, 2, 7, 3, 2},
        {"line 34 ended by CR alone", full.substr(0, full.size() - 3) + "9\r", 1, 2, 7, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfigFixture f(c.text);
        readStartupConfig(f.program);
        EXPECT_EQ(f.program.core.startupConfig.adapterOverride, c.override);
        EXPECT_EQ(f.program.core.startupConfig.adapterChoice, c.choice);
        EXPECT_EQ(f.program.drive.parameters.interleave(), c.interleave);
        EXPECT_EQ(f.program.drive.parameters.formatCount(), c.formats);
        EXPECT_EQ(f.program.drive.parameters.verifiesPerFormat(), c.verifies);
    }
}

TEST(ReadStartupConfig, AValueCutByThe1500ByteLimitIsNotTaken) {
    // Long headings push line 34 across byte 1500: its digits are cut short in the bytes read.
    std::vector<std::string> lines = settingLines("o:0", "c:0", "Interleave:7");
    for (const int heading : {0, 1, 2, 3, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25}) {
        lines[heading] = std::string(77, 'h');
    }
    lines[33] = "Verifies:12345";
    // Line 28 takes up the rest, so that only "12" of the digits is read.
    lines[27] += std::string(CONFIG_BUFFER_BYTES - 2 - configText(lines).find("12345"), 'h');
    const std::string text = configText(lines);
    ASSERT_EQ(text.find("12345"), CONFIG_BUFFER_BYTES - 2);
    ConfigFixture f(text);
    readStartupConfig(f.program);
    EXPECT_EQ(f.program.drive.parameters.interleave(), 7);
    EXPECT_EQ(f.program.drive.parameters.verifiesPerFormat(), 2);
}

TEST(ReadStartupConfig, BytesOfAnyKindAreReadSafelyAndLeaveTheDefaults) {
    // 3000 bytes of every value, a carriage return only every 256 of them.
    std::string binary;
    for (int i = 0; i < 3000; ++i) binary += static_cast<char>((i * 37) & 0xFF);
    const std::string noLineEnds(2000, ':');
    for (const std::string& text : {binary, noLineEnds, std::string(":"), std::string("\r")}) {
        SCOPED_TRACE(testing::Message() << text.size() << " bytes");
        ConfigFixture f(text);
        f.chooseDisplay();
        readConfigColours(f.program);
        // The texts of 3000 and 2000 bytes must be cut to the buffer size, while the one-byte
        // texts keep their length of 1.
        EXPECT_EQ(f.program.core.configLength, std::min(text.size(), CONFIG_BUFFER_BYTES));
        EXPECT_EQ(f.program.drive.parameters.interleave(), 2);
        EXPECT_EQ(f.program.drive.parameters.formatCount(), 3);
        EXPECT_EQ(f.program.drive.parameters.verifiesPerFormat(), 2);
        EXPECT_EQ(f.program.ui.screen.adapterKind, AdapterKind::COLOUR);
        EXPECT_EQ(schemeBytes(f.program.ui.colours),
                  BUILT_IN_COLOURS);
    }
}

TEST(SelectDisplay, FollowsTheOverrideTheChoiceAndTheVideoMode) {
    struct Case {
        std::string override21, choice27;
        pc::AdapterKind bios;
        AdapterKind kind;
        std::uint16_t segment, statusPort;
        std::uint8_t normalText;
    };
    // An override with low byte 1 or 2 wins over both the choice and the BIOS mode; 257 is 0x101.
    // With override 0, choice 2 selects colour even on a monochrome BIOS mode, while 0 and 9 leave
    // the decision to that mode. The "o:3" row pairs the colour segment with attribute 0x07, so
    // the adapter kind alone does not fix the colours.
    const Case cases[] = {
        {"o:1", "c:2", pc::AdapterKind::COLOUR, AdapterKind::MONOCHROME, 0xB000, 0x3BA, 0x07},
        {"o:2", "c:0", pc::AdapterKind::MONOCHROME, AdapterKind::COLOUR, 0xB800, 0x3DA, 0x71},
        {"o:257", "c:2", pc::AdapterKind::COLOUR, AdapterKind::MONOCHROME, 0xB000, 0x3BA, 0x07},  // low byte 1
        {"o:3", "c:1", pc::AdapterKind::MONOCHROME, AdapterKind::COLOUR, 0xB800, 0x3DA, 0x07},
        {"o:0", "c:2", pc::AdapterKind::MONOCHROME, AdapterKind::COLOUR, 0xB800, 0x3DA, 0x71},
        {"o:0", "c:0", pc::AdapterKind::MONOCHROME, AdapterKind::MONOCHROME, 0xB000, 0x3BA, 0x07},
        {"o:0", "c:9", pc::AdapterKind::COLOUR, AdapterKind::COLOUR, 0xB800, 0x3DA, 0x71},
    };
    for (const Case& c : cases) {
        ConfigFixture f(configText(settingLines(c.override21, c.choice27)), c.bios);
        f.chooseDisplay();
        const ScreenState& s = f.program.ui.screen;
        const std::string row = c.override21 + " " + c.choice27;
        EXPECT_EQ(s.adapterKind, c.kind) << row;
        EXPECT_EQ(s.videoSegment, c.segment) << row;
        EXPECT_EQ(s.statusPort, c.statusPort) << row;
        EXPECT_EQ(f.program.ui.colours.normalText, c.normalText) << row;
    }
}

TEST(SelectDisplay, WithoutConfigFileTheVideoModeDecides) {
    ConfigFixture mono(std::nullopt, pc::AdapterKind::MONOCHROME);
    mono.chooseDisplay();
    EXPECT_EQ(mono.program.ui.screen.modeSelectPort, 0x3B8);
    EXPECT_EQ(mono.program.ui.screen.videoSegment, 0xB000);
    EXPECT_EQ(schemeBytes(mono.program.ui.colours),
              (SchemeBytes{0x07, 0x01, 0x70, 0x07, 0x07, 0x07, 0x07, 0x07}));

    ConfigFixture colour(std::nullopt);
    colour.chooseDisplay();
    EXPECT_EQ(colour.program.ui.screen.modeSelectPort, 0x3D8);
    EXPECT_EQ(colour.program.ui.screen.videoSegment, 0xB800);
    // All eight bytes must differ from the monochrome defaults set just before, so a scheme
    // replaced only in part would show here.
    EXPECT_EQ(schemeBytes(colour.program.ui.colours), BUILT_IN_COLOURS);
}

TEST(ReadConfigColours, ComputesTheSchemeFromLinesFiveToTwelve) {
    using Colours = std::array<std::string, 8>;
    const Colours builtIn{"c1:7", "c2:1", "c3:1", "c4:4", "c5:7", "c6:1", "c7:7", "c8:2"};
    const Colours others{"c1:0", "c2:14", "c3:4", "c4:2", "c5:15", "c6:3", "c7:0", "c8:5"};
    Colours secondWithoutColon = others;
    secondWithoutColon[1] = "no colon here";
    Colours lastWithoutColon = others;
    lastWithoutColon[7] = "c8 5";
    struct Case {
        const char* what;
        Colours colours;
        std::size_t lineCount;  // lines of the file
        SchemeBytes scheme;
    };
    // Second row: values 1 and 2 (0 and 14) give 0x0E, 4 and 5 (2 and 15) give 0x2F. In the third
    // row the values read become 0 4 2 15 3 0 5 2, so highlight turns into 0xF3 and helpBorder
    // into 0x20.
    const Case cases[] = {
        {"7 1 1 4 7 1 7 2", builtIn, 34, BUILT_IN_COLOURS},
        {"0 14 4 2 15 3 0 5", others, 34, {0x0E, 0x0E, 0x2F, 0x40, 0x00, 0x30, 0x30, 0x50}},
        // A line without a colon takes the next one's value and the later ones shift; the eighth
        // then comes from line 21 ("o:2").
        {"line 6 without a colon", secondWithoutColon, 34,
         {0x04, 0x04, 0xF3, 0x20, 0x00, 0x00, 0x05, 0x20}},
        // No colon left for the eighth: the built-in scheme stays whole.
        {"line 12 the last, without a colon", lastWithoutColon, 12, BUILT_IN_COLOURS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = settingLines("o:2", "c:0");
        std::copy(c.colours.begin(), c.colours.end(), lines.begin() + 4);
        lines.resize(c.lineCount);
        ConfigFixture f(configText(lines));
        f.chooseDisplay();
        EXPECT_EQ(f.program.ui.screen.adapterKind, AdapterKind::COLOUR);
        EXPECT_EQ(schemeBytes(f.program.ui.colours), c.scheme);
    }
}

}  // namespace
}  // namespace korvel
