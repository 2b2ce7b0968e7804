// DISPLAY/MODIFY PARAMETERS driven by keys: what page 0 shows, which typed values are taken, and
// what reaches the emulated controller.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/display_selection.h"
#include "drive/drive_rig.h"
#include "data/drive_switch.h"
#include "drive/parameter_screen.h"

namespace korvel::testing {
namespace {

// Plays scripted keys into the parameter screen of an emulated machine and compares the outcome
// with the screen's text and colours, the active table bytes, the controller's geometry and the
// logged disk calls. A test builds a DriveRig, sets any options or type table, and calls start(),
// which loads the start-up values, before it changes parameters directly or runs the screen. The
// picture stays in video memory after the screen is left, so most checks come after the run; a
// SNAP key calls a handler for those that must look during it. Table-driven tests build a new rig
// for each case so that no typed value carries over, while tests that run the screen repeatedly on
// one rig check what survives leaving it.
struct Cell {
    unsigned row;
    unsigned column;
    std::string text;
};

// In a script, quoted text is typed as characters and bare words are named keys. S-F1 to S-F4
// reach items 11 to 14, so S-F1 changes row 3 + 11 = 14. The cells are read once the whole script
// has been played.
struct KeysCase {
    std::string keys;
    std::vector<Cell> shown;
};

// Start-up values of the default drive (AT type 2): 17 sectors, interleave 2, 615 cylinders,
// 4 heads, landing zone 615, precompensation 300. Item n's values stand on row 3 + n.
TEST(ParameterScreen, ValueRulesAsTyped) {
    // A refused entry leaves the old value on show. Sectors run from 1 to 17, and a count not
    // above the interleave pulls the interleave down to one less: 5 sectors turn 8 into 4, 2 turn
    // 2 into 1, but 10 leave 2 alone. The starting cylinder must stay below the cylinder count,
    // whichever is typed: with 615 cylinders 614 is the highest start, and with start 5 the lowest
    // count is 6. 65536 is refused, not wrapped to 0. Choosing type 3 also loads its 6 heads and
    // returns the starting cylinder to 0.
    const std::vector<KeysCase> cases{
        {R"(F4 "0" RET)", {{7, 63, "17"}}},
        {R"(F4 "18" RET)", {{7, 63, "17"}}},
        {R"(F4 "10" RET "17" RET)", {{7, 63, "17"}, {11, 24, "2"}}},
        {R"(F4 "10" RET)", {{7, 63, "10"}, {11, 24, "2"}}},
        {R"(F8 "8" RET F4 "5" RET)", {{7, 63, "5"}, {11, 24, "4"}}},
        {R"(F4 "2" RET)", {{7, 63, "2"}, {11, 24, "1"}}},
        {R"(F4 "1" RET)", {{7, 63, "1"}, {11, 24, "0"}}},
        {R"(F5 "4" RET)", {{8, 63, "0"}}},
        {R"(F5 "3" RET)", {{8, 63, "3"}, {8, 46, "0"}}},
        {R"(F8 "0" RET)", {{11, 24, "2"}}},
        {R"(F8 "17" RET)", {{11, 24, "2"}}},
        {R"(F8 "16" RET)", {{11, 24, "16"}}},
        {R"(F9 "615" RET)", {{12, 44, "0"}}},
        {R"(F9 "614" RET)", {{12, 44, "614"}}},
        {R"(F9 "5" RET F10 "5" RET)", {{12, 44, "5"}, {13, 35, "615"}}},
        {R"(F9 "5" RET F10 "6" RET)", {{13, 35, "6"}}},
        {R"(F10 "123456" RET)", {{13, 35, "615"}}},
        {R"(F10 "65536" RET)", {{13, 35, "615"}}},
        {R"(F6 "65535" RET F7 "0" RET)", {{9, 31, "65535"}, {10, 39, "0"}}},
        {R"(S-F1 "300" RET)", {{14, 22, "300"}}},
        {R"(S-F2 "0" RET S-F3 "65535" RET)", {{15, 30, "0"}, {16, 48, "65535"}}},
        {R"(S-F4 "0" RET)", {{17, 38, "2"}}},
        {R"(S-F4 "16" RET)", {{17, 38, "2"}}},
        {R"(F9 "7" RET S-F4 "3" RET)", {{17, 38, "3"}, {14, 22, "6"}, {12, 44, "0"}}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.keys);
        DriveRig rig;
        rig.start();
        rig.runScreen(c.keys);
        for (const Cell& cell : c.shown) {
            EXPECT_EQ(rig.shown(cell.row, cell.column), cell.text) << "at " << cell.row << "," << cell.column;
        }
    }
}

// The five SNAP keys each follow one accepted change, so snapshot i shows the machine right after
// change i, while the screen is still open. Checking only at the end could not tell an immediate
// update from one made on leaving.
TEST(ParameterScreen, AcceptedValuesReachTheControllerAtOnce) {
    DriveRig rig;
    rig.start();
    // Typed values, then a key at which the test looks at the machine before the screen goes on.
    std::vector<std::array<std::uint8_t, 16>> tables;
    std::vector<pc::ControllerGeometry> geometries;
    // The handler captures the two vectors by reference, so they must outlive the run; both are
    // locals of the test and do.
    rig.tm.keys().setSnapshotHandler([&] {
        tables.push_back(rig.activeTable(0));
        geometries.push_back(rig.tm.disks().controllerGeometry(0));
    });
    rig.runScreen(R"(S-F1 "300" RET SNAP F4 "9" RET SNAP F10 "700" RET SNAP F2 RET SNAP S-F3 "99" RET SNAP)");
    // The later checks index up to 4, so a missed snapshot has to stop the test here.
    ASSERT_EQ(tables.size(), 5u);
    // 300 is 0x12C, and a table entry has one byte for the heads, so 0x2C = 44 is stored and given
    // to the controller, although the screen shows 300 in full.
    EXPECT_EQ(tables[0][2], 44) << "the low byte of 300 heads";
    EXPECT_EQ(geometries[0].heads, 44);
    EXPECT_EQ(tables[1][14], 9);
    EXPECT_EQ(geometries[1].sectorsPerTrack, 9);
    // Words in a table are stored low byte first: cylinders at offsets 0 and 1, precompensation at
    // 5 and 6.
    EXPECT_EQ(tables[2][0] | (tables[2][1] << 8), 700);
    // Start-up leaves retries disabled, with bit 7 of the control byte set, so one Enter on F2
    // must clear it.
    EXPECT_EQ(tables[3][8] & 0x80, 0) << "retries switched on";
    EXPECT_EQ(tables[4][5] | (tables[4][6] << 8), 99);
    EXPECT_EQ(rig.shown(5, 30), "ENABLED");
    EXPECT_EQ(rig.tm.attribute(5, 30), rig.p.ui.colours.highlight);
    EXPECT_EQ(rig.tm.attribute(5, 38), rig.p.ui.colours.normalText);
    // The active table keeps the new values, but the vectors lead to it only while a drive
    // operation needs it, so by now they are back on the start-up tables.
    EXPECT_TRUE(rig.vectorsOnStartupTables());
}

TEST(ParameterScreen, TheWedgeSwitchNeverReachesATable) {
    DriveRig rig;
    rig.start();
    // Taken after start(), because start-up itself writes the active table; an earlier copy would
    // differ for that reason alone.
    const auto before = rig.activeTable(0);
    rig.runScreen(R"(F5 "2" RET)");
    EXPECT_EQ(rig.shown(8, 63), "2");
    // All 16 bytes are compared, so the switch may not turn up in the control byte or at any other
    // offset.
    EXPECT_EQ(rig.activeTable(0), before);
}

TEST(ParameterScreen, AnInterleaveLoweredByTheSectorCountRedrawsEveryRow) {
    struct RedrawCase {
        std::string keys;
        bool everyRow;
    };
    // In the first case the mark is placed after the interleave is 8; 5 sectors then lower it to
    // 4, and the full redraw wipes the mark. In the second, 10 sectors leave interleave 2 valid,
    // so the mark must survive. Neither script changes the landing zone itself, so its row can
    // only be wiped by a redraw of every row.
    for (const RedrawCase& c : {RedrawCase{R"(F8 "8" RET SNAP F4 "5" RET)", true},
                                RedrawCase{R"(SNAP F4 "10" RET)", false}}) {
        SCOPED_TRACE(c.keys);
        DriveRig rig;
        rig.start();
        // A mark in the landing-zone row's value cells, which only a redraw of that row blanks.
        rig.tm.keys().setSnapshotHandler([&] { rig.tm.video().storeWord(0xB800, 15 * 160 + 60 * 2, 0x0758); });
        rig.runScreen(c.keys);
        // The stored word 0x0758 is the character X (0x58) with attribute 07. Its offset is row 15
        // of 160 bytes plus column 60 of 2 bytes each, the same cell that is read back here.
        EXPECT_EQ(rig.tm.text(15, 60, 1), c.everyRow ? " " : "X");
    }
}

// CMOS byte 0x20 makes drive 0 type 2, whose test entry has 102 cylinders, 2 heads and 4 sectors.
// The typed interleave of 3 is therefore the largest that type allows, and every value expected
// from type 15 differs from what was there before. The test table has to be in place before
// start(), which reads the entry of the drive's type.
TEST(ParameterScreen, TableNumberFifteenLoadsTheFifteenthEntry) {
    DriveRig rig(rigOptions(0x20));
    rig.useTestTypeTable();
    rig.start();
    rig.runScreen(R"(F6 "5" RET F8 "3" RET F2 RET F9 "7" RET S-F4 "15" RET)");
    // Entry 15 of the test table: 115 cylinders, 15 heads, 17 sectors, wedge switch 3.
    EXPECT_EQ(rig.shown(17, 38), "15");
    EXPECT_EQ(rig.shown(13, 35), "115");
    EXPECT_EQ(rig.shown(14, 22), "15");
    EXPECT_EQ(rig.shown(7, 46), "17");
    EXPECT_EQ(rig.shown(8, 46), "3");
    EXPECT_EQ(rig.shown(12, 44), "0") << "starting cylinder";
    EXPECT_EQ(rig.tm.disks().controllerGeometry(0), (pc::ControllerGeometry{true, 17, 15}));
    // The counts, the interleave and the switches are not the type's: they stay as typed.
    EXPECT_EQ(rig.shown(9, 31), "5");
    EXPECT_EQ(rig.shown(11, 24), "3");
    EXPECT_EQ(rig.tm.attribute(5, 30), rig.p.ui.colours.highlight) << "retries enabled";
}

// An empty script still opens and draws the screen, so this shows the page before any key changes
// it.
TEST(ParameterScreen, Layout) {
    DriveRig rig;
    rig.start();
    rig.runScreen("");
    const ColourScheme& colours = rig.p.ui.colours;
    EXPECT_EQ(rig.tm.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
    EXPECT_EQ(rig.tm.text(4, 7, 15), "F1  DRIVE NO. :");
    EXPECT_EQ(rig.tm.attribute(4, 7), colours.highlight);
    EXPECT_EQ(rig.tm.text(17, 7, 30), "F14 CURRENT TABLE NO. (1-15) :");
    // The box holds the values too: 21 columns wider than the items' stride asks.
    EXPECT_EQ(rig.tm.text(3, 5, 1), "\xDA");
    EXPECT_EQ(rig.tm.text(3, 73, 1), "\xBF");
    EXPECT_EQ(rig.tm.text(18, 5, 1), "\xC0");
    EXPECT_EQ(rig.tm.text(18, 73, 1), "\xD9");
    // Only sectors and the wedge switch have two values. The ROM label ends at column 44 and the
    // active one at 61, which puts their values at columns 46 and 63, one blank after each.
    for (const unsigned row : {7u, 8u}) {
        EXPECT_EQ(rig.tm.text(row, 35, 10), "ROM VALUE:");
        EXPECT_EQ(rig.tm.text(row, 49, 13), "ACTIVE VALUE:");
    }
    // The bytes 0x18 and 0x19 are the up and down arrows of the PC character set. The length is
    // taken from the string, so the whole line is compared.
    const std::string help = "\x18\x19 or F1-F14 to scan. Alt-d to restore parms. ESC-exit.  H-help.";
    EXPECT_EQ(rig.tm.text(24, 6, static_cast<unsigned>(help.size())), help);

    const std::vector<Cell> values{{4, 30, "0"},  {4, 32, "1"},    {5, 30, "ENABLED"}, {5, 38, "DISABLED"},
                                   {6, 38, "DISABLED"}, {7, 46, "17"}, {7, 63, "17"}, {8, 46, "0"}, {8, 63, "0"},
                                   {9, 31, "3"},  {10, 39, "2"},   {11, 24, "2"},  {12, 44, "0"}, {13, 35, "615"},
                                   {14, 22, "4"}, {15, 30, "615"}, {16, 48, "300"}, {17, 38, "2"}};
    for (const Cell& cell : values) {
        EXPECT_EQ(rig.shown(cell.row, cell.column), cell.text) << "at " << cell.row << "," << cell.column;
    }
    // The chosen value of each choice in highlight, the other in normal text.
    EXPECT_EQ(rig.tm.attribute(4, 30), colours.highlight);
    EXPECT_EQ(rig.tm.attribute(4, 32), colours.normalText);
    EXPECT_EQ(rig.tm.attribute(5, 30), colours.normalText);
    EXPECT_EQ(rig.tm.attribute(5, 38), colours.highlight);
    EXPECT_EQ(rig.tm.attribute(6, 38), colours.highlight);
}

// A loaded file may hold any byte in the two retry flags: only 0 lights ENABLED and only 1
// DISABLED, in both schemes; Enter then sets 1 from 0 and 0 from anything else.
TEST(ParameterScreen, TheRetryRowsLightOnlyTheWordTheirFlagNames) {
    // The flags run separately through the same rules. Flags 5 and 0, for example, light nothing
    // on row 5 and ENABLED on row 6; Enter then makes them 0 and 1, which lights ENABLED and
    // DISABLED.
    struct Case {
        std::uint8_t retries, eccRetries;
        std::string_view lit5, lit6;                // the highlighted word of rows 5 and 6, "" for none
        std::string_view toggled5, toggled6;        // the same after Enter on F2 and on F3
    };
    const Case cases[] = {
        {0, 1, "ENABLED", "DISABLED", "DISABLED", "ENABLED"},
        {1, 0, "DISABLED", "ENABLED", "ENABLED", "DISABLED"},
        {2, 5, "", "", "ENABLED", "ENABLED"},
        {5, 2, "", "", "ENABLED", "ENABLED"},
        {5, 0, "", "ENABLED", "ENABLED", "DISABLED"},
        {1, 2, "DISABLED", "", "ENABLED", "ENABLED"},
    };
    for (const pc::AdapterKind adapter : {pc::AdapterKind::COLOUR, pc::AdapterKind::MONOCHROME}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (adapter == pc::AdapterKind::COLOUR ? "colour" : "monochrome")
                                              << ", flags " << unsigned{c.retries} << " and " << unsigned{c.eccRetries});
            TestMachineOptions machine;
            machine.adapter = adapter;
            DriveRig rig(rigOptions(machine));
            selectDisplay(rig.p);  // the adapter's own scheme
            rig.start();
            const ColourScheme colours = rig.p.ui.colours;
            // If both attributes were the same, a lit word could not be told from an unlit one and
            // the row checks would prove nothing.
            ASSERT_NE(colours.highlight, colours.normalText);
            // Both words are always on the row and only their attributes change. An empty lit
            // matches neither word, so both are then expected in normal text.
            auto expectRow = [&](unsigned row, std::string_view lit) {
                EXPECT_EQ(rig.tm.text(row, 30, 7), "ENABLED");
                EXPECT_EQ(rig.tm.text(row, 38, 8), "DISABLED");
                EXPECT_EQ(rig.tm.attribute(row, 30), lit == "ENABLED" ? colours.highlight : colours.normalText)
                    << "row " << row;
                EXPECT_EQ(rig.tm.attribute(row, 38), lit == "DISABLED" ? colours.highlight : colours.normalText)
                    << "row " << row;
            };
            // Set after start(), which disables retries itself and would overwrite an earlier
            // value.
            rig.p.drive.parameters.setRetriesDisabled(c.retries);
            rig.p.drive.parameters.setEccRetriesDisabled(c.eccRetries);
            rig.runScreen("");
            expectRow(5, c.lit5);
            expectRow(6, c.lit6);
            // The second run on the same rig starts from the flags the first one left, so the
            // toggles act on the values under test.
            rig.runScreen("F2 RET F3 RET");
            expectRow(5, c.toggled5);
            expectRow(6, c.toggled6);
        }
    }
}

TEST(ParameterScreen, DriveSwitchOnAOneDriveMachine) {
    DriveRig rig;
    rig.start();
    // The starting cylinder is made 9 first, so that the 0 expected below shows that the drive
    // switch cleared it.
    rig.runScreen("F9 \"9\" RET F1 RET");
    EXPECT_EQ(rig.tm.attribute(4, 32), rig.p.ui.colours.highlight);
    EXPECT_EQ(rig.tm.attribute(4, 30), rig.p.ui.colours.normalText);
    // Drive 1 has no CMOS type: type 1, 306 cylinders and 4 heads; the starting cylinder is 0.
    EXPECT_EQ(rig.shown(17, 38), "1");
    EXPECT_EQ(rig.shown(13, 35), "306");
    EXPECT_EQ(rig.shown(12, 44), "0");
    bool reset81 = false;
    // Other resets may be in the log, so one that names drive 0x81 is enough.
    for (const pc::DiskCall& call : rig.calls(pc::disk_function::RESET)) reset81 |= call.drive == 0x81;
    EXPECT_TRUE(reset81);
    EXPECT_EQ(rig.activeTable(1)[0] | (rig.activeTable(1)[1] << 8), 306);
}

TEST(ParameterScreen, QuickTestSwitch) {
    // With the quick test on, both counts are 1; switching it off brings back the normal 3 and 2.
    // The last case types 7 and 8 while it is on, and these are dropped when it goes off.
    const std::vector<KeysCase> cases{
        {"ALT-T", {{9, 31, "1"}, {10, 39, "1"}}},
        {"ALT-T ALT-T", {{9, 31, "3"}, {10, 39, "2"}}},
        {R"(F6 ALT-T)", {{9, 31, "1"}, {10, 39, "1"}}},  // at an open prompt too
        {R"(ALT-T F6 "7" RET F7 "8" RET ALT-T)", {{9, 31, "3"}, {10, 39, "2"}}},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.keys);
        DriveRig rig;
        rig.start();
        rig.runScreen(c.keys);
        for (const Cell& cell : c.shown) EXPECT_EQ(rig.shown(cell.row, cell.column), cell.text);
    }
}

// The first run leaves with the test off, which makes 9 and 4 the normal counts. The second
// switches it on and leaves, which must not store its 1 and 1 as normal. The third switches it
// off, so 9 and 4 come back only if both exits did the right thing.
TEST(ParameterScreen, LeavingWithTheQuickTestOffKeepsTheCountsAsNormal) {
    DriveRig rig;
    rig.start();
    rig.runScreen(R"(F6 "9" RET F7 "4" RET)");
    rig.runScreen("ALT-T");
    rig.runScreen("ALT-T");
    EXPECT_EQ(rig.shown(9, 31), "9");
    EXPECT_EQ(rig.shown(10, 39), "4");
}

TEST(ParameterScreen, AltDRestoresTheStartupParameters) {
    // Alt-D is tried once after a completed entry and once with F3 selected and no Enter pressed.
    // The second script also enables retries, so there the highlight check needs a real restore.
    for (const std::string keys : {R"(F10 "700" RET F4 "9" RET ALT-D)", R"(F10 "700" RET F2 RET F3 ALT-D)"}) {
        SCOPED_TRACE(keys);
        DriveRig rig;
        rig.start();
        rig.runScreen(keys);
        EXPECT_EQ(rig.shown(13, 35), "615");
        EXPECT_EQ(rig.shown(7, 63), "17");
        EXPECT_EQ(rig.tm.attribute(5, 38), rig.p.ui.colours.highlight) << "retries disabled again";
        EXPECT_EQ(rig.activeTable(0)[0] | (rig.activeTable(0)[1] << 8), 615);
        EXPECT_EQ(rig.tm.disks().controllerGeometry(0).sectorsPerTrack, 17);
    }
}

TEST(ParameterScreen, ControllerCheck) {
    struct StatusCase {
        std::uint8_t status;
        bool opens;
    };
    for (const StatusCase& c : {StatusCase{0x00, true}, StatusCase{0x80, true}, StatusCase{0xAA, true},
                                StatusCase{0x40, true}, StatusCase{0x20, false}, StatusCase{0x01, false},
                                StatusCase{0xBB, false}}) {
        SCOPED_TRACE(::testing::Message() << "status " << std::hex << unsigned{c.status});
        DriveRig rig(rigOptions(twoDrives()));
        rig.start();
        // Drive 1 is made current so that a check that asked the current drive would show up as
        // 0x81 in the log.
        rig.p.drive.parameters.setCurrentDrive(1);
        rig.disk.readyStatus = c.status;
        // Exactly one key is supplied: ESC to leave an opened screen, or SPACE to answer the error
        // message. The exhausted check then shows that it was used.
        rig.tm.type(c.opens ? "ESC" : "SPACE");
        runParameterScreen(rig.p, PARAMETER_SCREEN_LOG_STEPS);
        EXPECT_TRUE(rig.tm.keys().exhausted());
        EXPECT_EQ(rig.calls(pc::disk_function::READY).at(0).drive, 0x80) << "the first drive, whatever drive is current";
        if (c.opens) {
            EXPECT_EQ(rig.tm.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
            continue;
        }
        // Two hexadecimal digits and the terminating zero; a status is one byte, so it never needs
        // more. Status 0x01 is expected as 01, with its leading zero.
        char code[3];
        std::snprintf(code, sizeof code, "%02X", c.status);
        EXPECT_EQ(rig.tm.text(12, 15, 42), "CONTROLLER ERROR.  HIT ANY KEY TO CONTINUE");
        EXPECT_EQ(rig.tm.text(13, 15, 23), std::string("THE ERROR CODE WAS : ") + code);
        EXPECT_EQ(rig.tm.text(1, 26, 25), std::string(25, ' ')) << "the screen is not shown";
        EXPECT_EQ(rig.tm.text(4, 7, 2), "  ");
    }
}

TEST(ParameterScreen, ADriveLogPromptDrawsTheScreenAgain) {
    DriveRig rig;
    rig.start();
    // Set after start(), so only the drive switch made inside the screen meets an active log. The
    // script's first RET acts on the drive row without F1 being pressed.
    rig.p.data.driveLogActive = true;
    // Switching to drive 1 creates its log and asks for the drive's model and serial number.
    rig.runScreen(R"(RET "M1" RET "S1" RET)");
    EXPECT_EQ(rig.calls(pc::disk_function::READY).size(), 2u) << "the controller check runs again";
    EXPECT_EQ(rig.tm.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
    EXPECT_EQ(rig.tm.attribute(4, 32), rig.p.ui.colours.highlight) << "drive 1 shown as current";
    EXPECT_EQ(rig.shown(13, 35), "306");
}

}  // namespace
}  // namespace korvel::testing
