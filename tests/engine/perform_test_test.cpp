// The PERFORM TEST screen and whole runs: the readiness check, the screen, the selection, the
// confirmation, the order of the passes, the key that stops a run, the stop at 70 entries, the
// time of day on every way out, the carry into the bad-track list, and the command-file entry.
#include "engine/perform_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_rig.h"
#include "support/screen_checks.h"

namespace korvel::testing {
namespace {

using enum TestKind;

pc::Defect eccDefect(std::uint16_t cylinder, std::uint8_t head, std::uint8_t sector = 3) {
    pc::Defect defect;
    defect.cylinder = cylinder;
    defect.head = head;
    defect.sector = sector;
    defect.kind = pc::DefectKind::ECC;
    return defect;
}

// The small drive with an uncorrectable data error on its third track, head fastest.
TestMachineOptions defectiveMachine() { return machineWith(smallDrive({eccDefect(1, 0)})); }

std::vector<HeadCylinder> fakeTracks(unsigned count) {
    std::vector<HeadCylinder> tracks;
    for (unsigned k = 0; k < count; ++k) tracks.push_back({9, 100 + k});  // no such head on the drive
    return tracks;
}

std::string repeat(std::string_view text, unsigned times) {
    std::string out;
    for (unsigned i = 0; i < times; ++i) out += text;
    return out;
}

// The keys that choose a kind on the menu, and confirm it when it formats.
std::string choose(TestKind kind) {
    const std::string key = "F" + std::to_string(static_cast<int>(kind) + 1);
    return kind == FORMAT_DRIVE || kind == FORMAT_RW_TEST ? key + " \"y\" RET" : key;
}

// A number as a field of the screen: its digits, then blanks to the width.
std::string fieldOf(unsigned value, std::size_t width) {
    std::string text = std::to_string(value);
    text.resize(width, ' ');
    return text;
}

constexpr DosTime START_TIME_RESTORED{10, 20, 30, 0};  // the rig's 10:20:30.40, hundredths dropped

TEST(PerformTest, DrawsTheScreenAndLeavesOnEscapeWithNothingChanged) {
    EngineRig rig;
    Program& p = rig.p;
    rig.setBadTracks({{1, 2}, {0, 3}});
    p.drive.parameters.setFormatCount(3);
    p.drive.parameters.setVerifiesPerFormat(2);
    p.engine.run.lastStatus = 0x0B;
    const TrackListImage badBefore = [&] {
        TrackListImage image{};
        std::ranges::copy(p.data.badTrackList(), image.begin());
        return image;
    }();
    const ErrorTrackList errorBefore = p.engine.errorTrackList;
    EXPECT_TRUE(rig.performTest("ESC"));

    const ColourScheme& colours = p.ui.colours;
    struct Text {
        unsigned row;
        unsigned column;
        std::string_view text;
        std::uint8_t attribute;
    };
    const Text texts[] = {
        {0, 33, "PERFORM TEST", colours.normalText},
        {2, 30, "ACTIVE DRIVE NO. 0", colours.normalText},
        {4, 26, "F1   NON-DEST. VERIFY", colours.highlight},
        {5, 26, "F2   DEST. VERIFY", colours.normalText},
        {6, 26, "F3   DEST. RD/WRT TEST", colours.normalText},
        {7, 26, "F4   FORMAT DRIVE", colours.normalText},
        {8, 26, "F5   FORMAT & R/W TEST", colours.normalText},
        {24, 3, "\x18\x19 to scan. F1-F5 or RET to sel. option. Alt-b-clr trk. ESC-exit. H-help.",
         colours.normalText},
        {3, 1, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", colours.menuBox},
        {9, 1, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", colours.menuBox},
        {3, 24, "\xDA", colours.menuBox},
        {9, 52, "\xD9", colours.menuBox},
        {4, 2, " PARAMETER VALUES  ", colours.label},
        {5, 2, "ITLV FACT: 3", colours.normalText},
        {6, 2, "NO. FMTS:  3", colours.normalText},
        {7, 2, "NO. VERFS: 2", colours.normalText},
        {8, 2, "ERR CODE:  0B", colours.normalText},
        {12, 25, "CURRENT NO. OF BAD TRACKS 2", colours.normalText},
        {14, 20, "CURRENT LOCATION", colours.normalText},
        {15, 23, "CYL", colours.label},
        {15, 29, "HEAD", colours.label},
        {14, 45, "PASS COUNTER", colours.normalText},
        {15, 46, "FMT", colours.label},
        {15, 52, "VER", colours.label},
        {16, 47, "0     0", colours.normalText},
    };
    for (const Text& t : texts) expectText(rig, t.row, t.column, t.text, t.attribute, Blanks::ANY_ATTRIBUTE);
    EXPECT_EQ(rig.attribute(5, 1), colours.menuBox);
    EXPECT_EQ(rig.attribute(5, 21), colours.menuBox);

    EXPECT_TRUE(std::ranges::equal(p.data.badTrackList(), badBefore));
    EXPECT_EQ(p.engine.errorTrackList, errorBefore);
    EXPECT_EQ(p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), p.drive.savedDiskVectors[0]);
    EXPECT_EQ(p.platform.memory.getVector(DRIVE_1_TABLE_VECTOR), p.drive.savedDiskVectors[1]);
    EXPECT_EQ(rig.trackCalls(), "");
}

TEST(PerformTest, AltBEmptiesTheBadTrackListAndOffersTheMenuAgain) {
    EngineRig rig;
    rig.setBadTracks({{1, 2}, {0, 3}});
    EXPECT_TRUE(rig.performTest("ALT-B F1"));
    EXPECT_EQ(rig.text(12, 51, 3), "0  ");
    EXPECT_TRUE(rig.badTracks().empty());
    EXPECT_TRUE(rig.errorTracks().empty());
    EXPECT_EQ(rig.trackCalls(), "44444444");  // the cleared tracks are verified like the others
}

TEST(PerformTest, ADriveThatDoesNotAnswerIsReportedAndLeftAfterOneKey) {
    struct Case {
        std::optional<std::uint8_t> readyStatus;
        std::uint8_t currentDrive;
        std::string_view message;
        std::string_view code;
    };
    const Case cases[] = {
        {0x80, 0, "DRIVE NOT RESPONDING.  HIT ANY KEY TO CONTINUE.", "80"},
        {0x20, 0, "CONTROLLER ERROR.  HIT ANY KEY TO CONTINUE", "20"},
        {std::nullopt, 1, "CONTROLLER ERROR.  HIT ANY KEY TO CONTINUE", "01"},  // no drive 81h
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.disk.readyStatus = c.readyStatus;
        rig.p.drive.parameters.setCurrentDrive(c.currentDrive);
        rig.setBadTracks({{1, 2}});
        EXPECT_TRUE(rig.performTest("SPACE"));
        SCOPED_TRACE(c.message);
        EXPECT_EQ(rig.text(10, 15, static_cast<unsigned>(c.message.size())), c.message);
        EXPECT_EQ(rig.attribute(10, 15), rig.alarm());
        EXPECT_EQ(rig.text(11, 15, 23), "THE ERROR CODE WAS : " + std::string(c.code));
        EXPECT_EQ(rig.text(0, 33, 12), std::string(12, ' '));  // the test screen is not shown
        EXPECT_TRUE(rig.machine.keys().exhausted());
        EXPECT_EQ(rig.badTracks(), (std::vector<HeadCylinder>{{1, 2}}));
        EXPECT_TRUE(rig.errorTracks().empty());
        EXPECT_EQ(rig.p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), rig.p.drive.savedDiskVectors[0]);
    }
}

TEST(PerformTest, TheConfirmationTakesYOrNAndKeepsAskingOtherwise) {
    struct Case {
        std::string_view answer;  // typed after the question appears, before "n" RET and ESC
        bool questionRewritten;
    };
    const Case cases[] = {
        {"\"x\" RET", true},
        {"\"Q\" RET", true},
        {"RET", false},
        {"ESC", false},
        {"RIGHT RET", false},  // a NUL as the character
    };
    for (const Case& c : cases) {
        EngineRig rig;
        Program& p = rig.p;
        // The first snapshot marks the question's first cell; the second looks whether it is still marked.
        unsigned snapshots = 0;
        bool markStayed = false;
        const std::uint16_t cell = (10 * 80 + 25) * 2;
        rig.machine.keys().setSnapshotHandler([&] {
            if (snapshots++ == 0) {
                p.platform.video.storeWord(p.ui.screen.videoSegment, cell, 0x0700 | 'Z');
            } else {
                markStayed = (p.platform.video.loadWord(p.ui.screen.videoSegment, cell) & 0xFF) == 'Z';
            }
        });
        const std::string keys = "F4 SNAP " + std::string(c.answer) + " SNAP \"n\" RET ESC";
        EXPECT_TRUE(rig.performTest(keys));
        SCOPED_TRACE(keys);
        EXPECT_EQ(snapshots, 2u);
        EXPECT_EQ(markStayed, !c.questionRewritten);
        EXPECT_EQ(rig.trackCalls(), "");  // nothing formatted
        EXPECT_TRUE(rig.machine.keys().exhausted());
    }

    // "n" starts the screen again from the readiness check with the first item highlighted; "y"
    // formats.
    EngineRig rig(machineWith(smallDrive({}, std::nullopt)));
    unsigned snapshots = 0;
    unsigned readinessChecks = 0;
    rig.machine.keys().setSnapshotHandler([&] {
        if (snapshots++ == 0) {
            EXPECT_EQ(rig.text(10, 25, 44), "ALL DATA WILL BE DESTROYED! continue? (y/n) ");
            EXPECT_EQ(rig.attribute(10, 25), rig.alarm());
            EXPECT_EQ(rig.attribute(10, 53), rig.p.ui.colours.normalText);
            EXPECT_EQ(rig.machine.cursor().column, 70);
            return;
        }
        EXPECT_EQ(rig.attribute(4, 26), rig.p.ui.colours.highlight);
        const pc::DiskCallLog& calls = rig.machine.disks().calls();
        for (std::size_t i = 0; i < calls.size(); ++i) readinessChecks += calls[i].function == 0x10;
    });
    EXPECT_TRUE(rig.performTest("F4 SNAP \"n\" RET SNAP F4 \"y\" RET"));
    EXPECT_EQ(snapshots, 2u);
    EXPECT_EQ(readinessChecks, 2u);
    EXPECT_TRUE(rig.formattedAt(3, 1, 3));
}

TEST(PerformTest, RunsThePassesOfEachKindInOrder) {
    struct Case {
        TestKind kind;
        std::uint16_t formatCount;
        std::uint16_t verifiesPerFormat;
        std::vector<HeadCylinder> listed;
        std::string calls;
        std::vector<std::pair<unsigned, unsigned>> passCounters;  // FMT and VER, in the order shown
        std::vector<HeadCylinder> errorTracks;
        std::vector<std::pair<unsigned, unsigned>> markedBad;  // cylinder, head
    };
    const std::string readWriteFailing = "2323" "2" "2323232323";  // the third track fails its read
    const std::string readWriteSkipping = repeat("23", 7);         // and is skipped from then on
    const Case cases[] = {
        // A count of 0 still gives one pass.
        {NON_DEST_VERIFY, 3, 0, {}, "44444444", {{0, 1}}, {{0, 1}}, {}},
        // Listed tracks are skipped in every pass; a failing one is recorded, not formatted.
        {NON_DEST_VERIFY, 3, 2, {{1, 3}}, "4444444" "444444", {{0, 1}, {0, 2}}, {{1, 3}, {0, 1}}, {}},
        // A listed track is formatted bad in the first pass and left alone afterwards.
        {DEST_VERIFY, 1, 2, {{1, 3}}, "444544445" "444444", {{0, 1}, {0, 2}}, {{1, 3}, {0, 1}}, {{1, 0}, {3, 1}}},
        {DEST_RW_TEST, 1, 1, {}, "232325" "2323232323", {{0, 1}}, {{0, 1}}, {{1, 0}}},
        // 2 formats and 3 verifies: format, 3 passes, format, 3 passes, then the marking pass.
        {FORMAT_RW_TEST, 2, 3, {},
         "55555555" + readWriteFailing + repeat(readWriteSkipping, 2) + "55555555" + repeat(readWriteSkipping, 3) + "5",
         {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}, {{0, 1}}, {{1, 0}}},
        // No formats still formats once.
        {FORMAT_RW_TEST, 0, 1, {{1, 3}}, "55555555" "2323" "2" "23232323" "55", {{1, 0}, {1, 1}, {1, 2}},
         {{1, 3}, {0, 1}}, {{1, 0}, {3, 1}}},
    };
    for (const Case& c : cases) {
        EngineRig rig(defectiveMachine());
        rig.p.drive.parameters.setFormatCount(c.formatCount);
        rig.p.drive.parameters.setVerifiesPerFormat(c.verifiesPerFormat);
        rig.setBadTracks(c.listed);
        // What the pass counters and the location show while the drive works.
        std::vector<std::string> countersShown;
        std::vector<std::string> wrongLocations;
        rig.disk.atTrackCall = [&](std::uint8_t function, DiskAddress at) {
            const std::string counters = rig.text(16, 47, 12);
            if (countersShown.empty() || countersShown.back() != counters) countersShown.push_back(counters);
            if (function == 0x05) return;  // a format pass shows no location
            const std::string location = fieldOf(at.cylinder(), 7) + fieldOf(at.head, 6);
            if (rig.text(16, 23, 13) != location) wrongLocations.push_back(rig.text(16, 23, 13) + "/" + location);
        };
        EXPECT_TRUE(rig.performTest(choose(c.kind)));
        SCOPED_TRACE(::testing::Message() << choose(c.kind) << ", " << c.formatCount << " formats, "
                                          << c.verifiesPerFormat << " verifies");
        EXPECT_EQ(rig.trackCalls(), c.calls);
        std::vector<std::string> countersExpected;
        for (const auto& [formatPass, verifyPass] : c.passCounters) {
            countersExpected.push_back(fieldOf(formatPass, 6) + fieldOf(verifyPass, 6));
        }
        EXPECT_EQ(countersShown, countersExpected);
        EXPECT_EQ(wrongLocations, std::vector<std::string>{});
        EXPECT_EQ(rig.errorTracks(), c.errorTracks);
        EXPECT_EQ(rig.badTracks(), c.errorTracks);  // a completed run carries its list over
        for (unsigned cylinder = 0; cylinder < 4; ++cylinder) {
            for (unsigned head = 0; head < 2; ++head) {
                const bool marked = std::find(c.markedBad.begin(), c.markedBad.end(), std::pair{cylinder, head}) != c.markedBad.end();
                EXPECT_EQ(rig.markedBad(cylinder, head), marked) << "cylinder " << cylinder << ", head " << head;
            }
        }
        EXPECT_EQ(rig.text(12, 51, 2), std::to_string(c.errorTracks.size()) + " ");
        EXPECT_EQ(rig.text(8, 13, 2), "10");  // the uncorrectable data error of the third track
        EXPECT_FALSE(rig.p.engine.run.abortedByKey);
        EXPECT_EQ(rig.dosTime(), START_TIME_RESTORED);
        EXPECT_EQ(rig.p.engine.run.phase, RunPhase::PHASE_TEST);
    }
}

TEST(PerformTest, AKeyStopsTheRunBeforeTheNextTrack) {
    struct Case {
        TestKind kind;
        unsigned breakAt;  // the poll, counted over the run, that finds the key
        std::uint16_t logBaselineCount;
        std::string calls;
        std::vector<HeadCylinder> found;
        bool carried;
    };
    const Case cases[] = {
        // During the first pass: the errors found so far stay in the error list only.
        {DEST_RW_TEST, 4, 0, "232325", {{0, 1}}, false},
        {FORMAT_RW_TEST, 4, 0, "55555555" "23232", {{0, 1}}, false},
        {NON_DEST_VERIFY, 1, 0, "", {}, false},
        // During the second pass the list is carried over, when it holds the drive log's baseline.
        {DEST_RW_TEST, 10, 0, "232325" "2323232323" "23", {{0, 1}}, true},
        {DEST_RW_TEST, 10, 2, "232325" "2323232323" "23", {{0, 1}}, false},
        {FORMAT_RW_TEST, 10, 0, "55555555" "23232" "2323232323" "23", {{0, 1}}, true},
    };
    for (const Case& c : cases) {
        EngineRig rig(defectiveMachine());
        Program& p = rig.p;
        p.drive.parameters.setVerifiesPerFormat(2);
        p.data.logBaselineCount = c.logBaselineCount;
        const std::string keys = choose(c.kind) + " BREAK:" + std::to_string(c.breakAt);
        EXPECT_TRUE(rig.performTest(keys));
        SCOPED_TRACE(keys);
        EXPECT_TRUE(p.engine.run.abortedByKey);
        EXPECT_EQ(rig.trackCalls(), c.calls);
        EXPECT_EQ(rig.errorTracks(), c.found);
        EXPECT_EQ(rig.badTracks(), c.carried ? c.found : std::vector<HeadCylinder>{});
        EXPECT_FALSE(p.platform.keyboard.peekKey().has_value());  // the key was discarded
        EXPECT_EQ(rig.dosTime(), START_TIME_RESTORED);
        EXPECT_EQ(rig.p.platform.memory.getVector(DRIVE_0_TABLE_VECTOR), rig.p.drive.savedDiskVectors[0]);
    }
}

TEST(PerformTest, SeventyListedTracksStopTheRunAtTheFirstNewError) {
    for (const TestKind kind : {NON_DEST_VERIFY, FORMAT_RW_TEST}) {
        EngineRig rig(defectiveMachine());
        std::vector<HeadCylinder> listed = fakeTracks(69);
        listed.push_back({1, 3});
        rig.setBadTracks(listed);
        EXPECT_TRUE(rig.performTest(choose(kind) + " SPACE"));
        SCOPED_TRACE(choose(kind));
        EXPECT_EQ(rig.text(12, 51, 3), "71 ");
        EXPECT_EQ(rig.text(21, 15, 59), "TESTING WAS TERMINATED!  MORE THAN 70 ERRORS WERE DETECTED.");
        EXPECT_EQ(rig.text(22, 15, 53), "DRIVE NOT SUITABLE FOR USE.  HIT ANY KEY TO CONTINUE.");
        EXPECT_EQ(rig.attribute(21, 15), rig.alarm());
        EXPECT_EQ(rig.attribute(22, 15), rig.alarm());
        EXPECT_TRUE(rig.machine.keys().exhausted());
        EXPECT_EQ(rig.errorTracks().size(), 71u);
        EXPECT_EQ(rig.errorTracks().back(), (HeadCylinder{0, 1}));
        EXPECT_EQ(rig.badTracks(), listed);  // no pass was completed
        EXPECT_EQ(rig.dosTime(), START_TIME_RESTORED);
        if (kind == NON_DEST_VERIFY) {
            EXPECT_EQ(rig.trackCalls(), "444");
        } else {
            // The run ends like a completed one: the marking pass formats the listed tracks bad.
            EXPECT_EQ(rig.trackCalls(), "55555555" "23232" "55");
            EXPECT_TRUE(rig.markedBad(1, 0));
            EXPECT_TRUE(rig.markedBad(3, 1));
        }
    }
}

// Every way out of a run puts the time of day back, and has the drive sync what the run wrote
// before the caller (the menu or the next command) comes back: no write or format after the sync.
TEST(PerformTest, PutsTheTimeOfDayBackAndSyncsTheDriveOnEveryWayOut) {
    pc::Defect noFormat;
    noFormat.cylinder = 2;
    noFormat.head = 0;
    noFormat.kind = pc::DefectKind::NOFORMAT;
    struct Case {
        std::string_view way;
        TestMachineOptions machine;
        std::string keys;
        std::vector<HeadCylinder> listed;
    };
    const Case cases[] = {
        {"end of the passes", defectiveMachine(), "F3", {}},
        {"end of the passes and the marking pass", defectiveMachine(), "F5 \"y\" RET", {}},
        {"a key", defectiveMachine(), "F1 BREAK:5", {}},
        {"a key in the marking pass", defectiveMachine(), "F5 \"y\" RET BREAK:9", {}},
        {"a format error", machineWith(smallDrive({noFormat})), "F5 \"y\" RET SPACE", {}},
        {"70 entries", defectiveMachine(), "F2 SPACE", fakeTracks(70)},
    };
    for (const Case& c : cases) {
        EngineRig rig(c.machine);
        rig.setBadTracks(c.listed);
        EXPECT_TRUE(rig.performTest(c.keys)) << c.way;
        EXPECT_EQ(rig.dosTime(), START_TIME_RESTORED) << c.way;
        EXPECT_EQ(rig.disk.syncs, 1u) << c.way;
        EXPECT_EQ(rig.disk.writesSinceSync, 0u) << c.way;
    }
    EngineRig rig(defectiveMachine());
    EXPECT_TRUE(rig.performPresetTest(FORMAT_DRIVE));
    EXPECT_EQ(rig.disk.syncs, 1u) << "the command file's run";
    EXPECT_EQ(rig.disk.writesSinceSync, 0u) << "the command file's run";
}

TEST(PerformTest, ARunPastMidnightOfTheZeroedClockShowsAndRestoresTheWholeTime) {
    TestDrive drive = smallDrive();
    drive.geometry = {41, 1, 17};
    EngineRig rig(machineWith(drive));
    rig.machine.clock().set(DosDate{1999, 3, 7, 0}, 22 * 60 * 60 * 100);
    // 40 minutes a track: 27 hours 20 minutes in all, last shown after 40 of the 41 cylinders.
    rig.disk.hundredthsPerTrackCall = 40 * 60 * 100;
    EXPECT_TRUE(rig.performTest("F1"));
    EXPECT_EQ(rig.text(19, 20, 35), "ELAPSED TIME = 26 HRS. 40.00 MINS. ");
    EXPECT_EQ(rig.dosTime(), (DosTime{1, 20, 0, 0}));
}

TEST(PerformTest, TheCommandFileStartsThePresetKindWithoutMenuOrQuestion) {
    EngineRig rig(defectiveMachine());
    Program& p = rig.p;
    p.drive.parameters.setFormatCount(1);
    p.core.activeFunction = 0;  // no main-menu function runs the command file
    EXPECT_TRUE(rig.performPresetTest(FORMAT_RW_TEST));
    EXPECT_EQ(rig.attribute(8, 26), p.ui.colours.highlight);  // the preset kind is the current item
    EXPECT_EQ(rig.attribute(4, 26), p.ui.colours.normalText);
    // The menu in this screen's box, without the parameter screen's value labels.
    EXPECT_EQ(rig.text(3, 52, 1), "\xBF");
    EXPECT_EQ(rig.text(7, 26, 27), "F4   FORMAT DRIVE         \xB3");
    EXPECT_EQ(p.core.activeFunction, 0);
    // The elapsed clock was started before the first format pass and the time of day put back.
    ASSERT_TRUE(rig.disk.timeAtFirstFormat.has_value());
    EXPECT_EQ(*rig.disk.timeAtFirstFormat, (DosTime{0, 0, 0, 0}));
    EXPECT_EQ(rig.dosTime(), START_TIME_RESTORED);
    EXPECT_EQ(rig.trackCalls(), "55555555" "2323" "2" "2323232323" "5");
    EXPECT_FALSE(p.engine.run.abortedByKey);

    EXPECT_TRUE(rig.performPresetTest(NON_DEST_VERIFY, "BREAK:2"));
    EXPECT_TRUE(p.engine.run.abortedByKey);
}

TEST(PerformTest, ARunAddressesTheDriveThroughTheActiveTablesAfterADriveReset) {
    EngineRig rig;
    EXPECT_TRUE(rig.performTest("ALT-C F1"));
    ASSERT_EQ(rig.disk.vectorsAtTransfer.size(), 8u + 1u);  // the reset's own verify, then the run's
    for (std::size_t i = 1; i < rig.disk.vectorsAtTransfer.size(); ++i) {
        EXPECT_EQ(rig.disk.vectorsAtTransfer[i][0], rig.p.drive.activeTableAddress[0]) << "transfer " << i;
        EXPECT_EQ(rig.disk.vectorsAtTransfer[i][1], rig.p.drive.activeTableAddress[1]) << "transfer " << i;
    }
}

TEST(PerformTest, AQualifyingRunRewritesTheDriveLog) {
    struct Case {
        TestKind kind;
        bool driveLogActive;
        bool listFromUserFile;
        bool written;
    };
    const Case cases[] = {
        {NON_DEST_VERIFY, true, false, true},
        {NON_DEST_VERIFY, true, true, false},
        {NON_DEST_VERIFY, false, false, false},
        {FORMAT_DRIVE, true, false, true},  // the list itself stays as it was
    };
    for (const Case& c : cases) {
        EngineRig rig(defectiveMachine());
        Program& p = rig.p;
        const std::string old(1000, 'o');
        rig.machine.drive('C')->addFile("LOG0.BTK", old);
        const std::string_view name = "LOG0.BTK";
        std::ranges::copy(name, p.data.badTrackFileName.begin());
        p.data.driveLogActive = c.driveLogActive;
        p.data.listFromUserFile = c.listFromUserFile;
        rig.setBadTracks({{1, 3}});
        EXPECT_TRUE(rig.performTest(choose(c.kind)));
        const std::string file = *rig.machine.drive('C')->text("LOG0.BTK");
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << ", log active "
                                          << c.driveLogActive << ", list from user file " << c.listFromUserFile);
        if (!c.written) {
            EXPECT_EQ(file, old);
            continue;
        }
        const std::vector<HeadCylinder> expected =
            c.kind == FORMAT_DRIVE ? std::vector<HeadCylinder>{{1, 3}} : std::vector<HeadCylinder>{{1, 3}, {0, 1}};
        EXPECT_EQ(rig.badTracks(), expected);
        ASSERT_EQ(file.size(), 1000u);
        const std::string list(file.begin() + 90, file.begin() + 990);
        const ConstTrackList badList = p.data.badTrackList();
        EXPECT_EQ(list, std::string(badList.begin(), badList.end()));
    }
}

}  // namespace
}  // namespace korvel::testing
