// DISPLAY RESULTS and the status fields of the PERFORM TEST screen, as the screen shows them.
#include "engine/results_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/program_exit.h"
#include "engine/engine_rig.h"
#include "engine/error_track_list.h"
#include "engine/screen_place.h"
#include "engine/status_fields.h"

namespace korvel::testing {
namespace {

// Shows the results with the list holding `count` entries (head h, cylinder 100 + k for entry k)
// and leaves with the keys given.
void showResultsWith(EngineRig& rig, unsigned count, std::string_view keys) {
    for (unsigned k = 0; k < count; ++k) {
        // This must succeed for the 71st entry too, although the screen then still reports 70. A
        // failed ASSERT leaves only this helper, so the caller's checks would still run.
        ASSERT_TRUE(appendErrorTrack(rig.p.engine, static_cast<std::uint16_t>(100 + k), static_cast<std::uint8_t>(k % 16)));
    }
    // The keys are queued before the screen opens, because showResults returns only after it has
    // read a key that leaves it.
    rig.machine.type(keys);
    showResults(rig.p);
}

TEST(ResultsDisplay, ShowsTheCountTheHeadingsAndEveryEntryInColumnsOfTen) {
    struct Case {
        unsigned entries;
        std::string countLine;
    };
    const Case cases[] = {
        {0, "THERE WERE 0 ERRORS DETECTED"},
        {25, "THERE WERE 25 ERRORS DETECTED"},
        {70, "THERE WERE 70 ERRORS DETECTED"},
        {71, "THERE WERE 70 ERRORS DETECTED"},  // a 71st entry is neither counted nor shown
    };
    for (const Case& c : cases) {
        // A new rig for each case starts with an empty list, so entries from one case cannot add
        // to the count of the next.
        EngineRig rig;
        showResultsWith(rig, c.entries, "ESC");
        SCOPED_TRACE(::testing::Message() << c.entries << " entries");
        EXPECT_EQ(rig.text(4, 28, 15), "DISPLAY RESULTS");
        // The count line is padded to 30 cells, so characters left behind it would show: with 25
        // entries the text is 29 long and one blank must follow.
        EXPECT_EQ(rig.text(7, 21, 30), c.countLine + std::string(30 - c.countLine.size(), ' '));
        EXPECT_EQ(rig.text(9, 25, 20), "CURRENT ERROR TRACKS");
        EXPECT_EQ(rig.text(24, 25, 18), "ESC-exit.  H-help.");
        for (unsigned column = 4; column <= 64; column += 10) {
            EXPECT_EQ(rig.text(11, column, 7), "HD  CYL") << "column " << column;
            EXPECT_EQ(rig.text(12, column, 7), std::string(7, '\xC4')) << "column " << column;
        }
        // All 70 places are checked, not just the filled ones, so that places past the last entry
        // are proved blank.
        for (unsigned k = 0; k < 70; ++k) {
            // Entries run down a column before moving right: entry 25 is at row 18, column 24, and
            // reads "9  125", since its head is 25 % 16 = 9.
            const unsigned row = 13 + k % 10;
            const unsigned column = 4 + 10 * (k / 10);
            const std::string head = std::to_string(k % 16);
            const std::string expected = k < c.entries ? head + std::string(3 - head.size(), ' ') +
                                                             std::to_string(100 + k)
                                                       : std::string(6, ' ');
            EXPECT_EQ(rig.text(row, column, 6), expected) << "entry " << k;
        }
        if (c.entries > 0) {
            EXPECT_EQ(rig.attribute(13, 4), rig.p.ui.colours.normalText);
        }
        EXPECT_EQ(rig.machine.cursor().row, 25);
        EXPECT_EQ(rig.machine.cursor().column, 28);
    }
}

TEST(ResultsDisplay, OnlyEscapeLeaves) {
    EngineRig rig;
    // Values are set here so that a key which altered the run parameters would show in the checks
    // below.
    rig.p.drive.parameters.setFormatCount(3);
    rig.p.drive.parameters.setVerifiesPerFormat(2);
    // F1, Alt-T and Alt-C do nothing here; the script then runs out while the screen still waits.
    rig.machine.type("F1 ALT-T ALT-C RET \"x\"");
    // The exception proves that no key in the script left the screen; had one done so, showResults
    // would have returned normally.
    EXPECT_THROW(showResults(rig.p), pc::ProgramExit);
    EXPECT_EQ(rig.p.drive.parameters.formatCount(), 3);
    EXPECT_EQ(rig.p.drive.parameters.verifiesPerFormat(), 2);
    EXPECT_EQ(rig.machine.disks().calls().total(), 0u);
}

TEST(StatusFields, WriteTheirValuesWhereThePerformTestScreenShowsThem) {
    EngineRig rig;
    Program& p = rig.p;
    const std::uint8_t text = p.ui.colours.normalText;

    struct Code {
        std::uint8_t status;
        std::string_view shown;
    };
    // Codes are two upper-case hex digits with the leading zero kept. Each is written over the one
    // before at the same place.
    for (const Code c : {Code{0x0B, "0B"}, Code{0x00, "00"}, Code{0xAA, "AA"}, Code{0x80, "80"}}) {
        showErrorCode(p, c.status);
        EXPECT_EQ(rig.text(8, 13, 2), c.shown) << int{c.status};
        EXPECT_EQ(rig.attribute(8, 13), text);
    }

    // The line's place depends on the cursor: from row 10, column 15 it appears one row down in
    // the same column.
    placeCursor(p, 10, 15);
    showErrorCodeLine(p, 0x04);
    EXPECT_EQ(rig.text(11, 15, 23), "THE ERROR CODE WAS : 04");

    // The field is filled with 8s first, so a pass number that fails to blank the rest of its six
    // cells leaves some visible.
    printAt(p, 16, 47, "888888888888", text);
    showFormatPass(p, 7);
    showVerifyPass(p, 12345);
    EXPECT_EQ(rig.text(16, 47, 12), "7     12345 ");

    p.drive.parameters.setFormatCount(65535);
    p.drive.parameters.setVerifiesPerFormat(0);
    showRunParameters(p, p.drive.parameters);
    EXPECT_EQ(rig.text(6, 13, 6), "65535 ");
    EXPECT_EQ(rig.text(7, 13, 6), "0     ");

    showLocation(p, 1023, 15, RunPhase::PHASE_TEST);
    EXPECT_EQ(rig.text(16, 23, 14), "1023   15     ");
    // Shorter numbers follow longer ones here, so digits of 1023 and 15 must be erased.
    showLocation(p, 7, 1, RunPhase::PHASE_TEST);
    EXPECT_EQ(rig.text(16, 23, 14), "7      1      ");
    // In this phase the location is blanked, whatever cylinder and head are passed.
    showLocation(p, 1023, 15, RunPhase::PHASE_MARK_TESTED);
    EXPECT_EQ(rig.text(16, 23, 14), std::string(14, ' '));
    EXPECT_EQ(rig.attribute(16, 23), p.ui.colours.blank);

    showFormattingNotice(p);
    EXPECT_EQ(rig.text(10, 26, 25), "HARD DRIVE NOW FORMATTING");
    EXPECT_EQ(rig.attribute(10, 26), p.ui.colours.highlight);
}

// A pass writes the head alone after a cylinder's first track: the row and cursor must be what
// the whole location leaves, also where the head gains a digit.
TEST(StatusFields, TheNextHeadAloneLeavesWhatTheWholeLocationLeaves) {
    for (const std::uint16_t cylinder : {0, 7, 1023}) {
        for (const std::uint8_t head : {1, 9, 10, 15, 99, 100, 255}) {
            SCOPED_TRACE(::testing::Message() << cylinder << " head " << int{head});
            EngineRig whole;
            // Both rows start with the same 8s, so a cell that only one of the two ways overwrites
            // shows up as a difference.
            printAt(whole.p, 16, 20, std::string(50, '8'), whole.p.ui.colours.normalText);
            EngineRig headAlone;
            printAt(headAlone.p, 16, 20, std::string(50, '8'), headAlone.p.ui.colours.normalText);
            showLocation(whole.p, cylinder, head, RunPhase::PHASE_TEST);
            // The previous head is drawn first, so head 10 replaces 9 and 100 replaces 99. Heads
            // start at 1, which keeps the subtraction from wrapping.
            showLocation(headAlone.p, cylinder, static_cast<std::uint8_t>(head - 1), RunPhase::PHASE_TEST);
            showNextHead(headAlone.p, head);
            for (unsigned column = 0; column < 80; ++column) {
                EXPECT_EQ(headAlone.text(16, column, 1), whole.text(16, column, 1)) << "column " << column;
                EXPECT_EQ(headAlone.attribute(16, column), whole.attribute(16, column)) << "column " << column;
            }
            EXPECT_EQ(headAlone.machine.cursor().row, whole.machine.cursor().row);
            EXPECT_EQ(headAlone.machine.cursor().column, whole.machine.cursor().column);
            // The program's own cursor column is compared as well as the machine's, since the two
            // are held separately.
            EXPECT_EQ(headAlone.p.ui.screen.cursorColumn, whole.p.ui.screen.cursorColumn);
        }
    }
}

}  // namespace
}  // namespace korvel::testing
