#include "engine/perform_test.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "data/bad_track_list.h"
#include "data/drive_log.h"
#include "drive/drive_control.h"
#include "drive/drive_hot_keys.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"
#include "drive/quick_test.h"
#include "engine/duration_estimate.h"
#include "engine/elapsed_clock.h"
#include "engine/format_pass.h"
#include "engine/screen_place.h"
#include "engine/status_fields.h"
#include "engine/track_operations.h"
#include "ui/direct_video.h"
#include "ui/keyboard_entry.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"

namespace korvel {

namespace {

constexpr BoxGeometry PARAMETER_BOX{3, 1, 19, 7};
constexpr std::uint8_t MESSAGE_ROW = 10;
constexpr std::uint8_t ANSWER_COLUMN = 70;
// What DOS function 0Ch hands on to function 06h after it has emptied the keyboard buffer.
constexpr std::uint8_t FLUSH_FOLLOW_UP_BYTE = 0x00;

// The menu's items are the kinds' texts, in their order.
constexpr std::array<std::string_view, RUN_KINDS.size()> kindMenuTexts() {
    std::array<std::string_view, RUN_KINDS.size()> texts{};
    for (std::size_t i = 0; i < RUN_KINDS.size(); ++i) texts[i] = RUN_KINDS[i].menuText;
    return texts;
}
constexpr ItemTable<25, RUN_KINDS.size()> PERFORM_TEST_ITEMS(kindMenuTexts());
constexpr auto LAST_KIND = static_cast<std::uint8_t>(RUN_KINDS.size() - 1);

// How a walk over the test area ended.
enum class PassEnd { COMPLETED, KEY_STOP, LIST_FULL };

TestRun& run(Program& p) { return p.engine.run; }

const RunKind& kindOf(const TestRun& r) { return runKind(r.kind); }

void waitForAnyKey(Program& p) { p.platform.keyboard.readKey(); }

// Entry and readiness check: false after the drive failed to answer and a key was read.
bool driveAnswers(Program& p) {
    TestRun& r = run(p);
    r.cylinder = 0;
    r.head = 0;
    r.phase = RunPhase::PHASE_TEST;
    r.clockRunning = false;
    r.abortedByKey = false;
    selectBiosDrive(p.drive);
    clearScreen(p);
    const std::uint8_t status = [&p] {
        const ActiveTablesScope active(p);
        return p.platform.disk.testDriveReady(p.drive.biosDrive);
    }();
    if (status == disk_status::OK) return true;
    if (status == disk_status::TIME_OUT) {
        printAt(p, MESSAGE_ROW, 15, "DRIVE NOT RESPONDING.  HIT ANY KEY TO CONTINUE.$", alarmAttribute(p));
    } else {
        clearScreen(p);
        printAt(p, MESSAGE_ROW, 15, "CONTROLLER ERROR.  HIT ANY KEY TO CONTINUE$", alarmAttribute(p));
    }
    showErrorCodeLine(p, status);
    waitForAnyKey(p);
    return false;
}

void drawTestScreen(Program& p) {
    const ColourScheme& colours = p.ui.colours;
    const DriveParameters& parameters = p.drive.parameters;
    TestRun& r = run(p);

    printMenuTitle(p, PERFORM_TEST_MENU);
    printAt(p, 2, 30, "ACTIVE DRIVE NO. $", colours.normalText);
    printNumber(p, parameters.currentDrive());
    setMenu(p, PERFORM_TEST_MENU);
    p.ui.menu.currentItem = p.commands.commandMode ? static_cast<std::uint8_t>(r.kind) : 0;
    drawMenu(p);
    printMenuPrompt(p, PERFORM_TEST_MENU);

    p.ui.screen.boxGeometry = PARAMETER_BOX;
    p.ui.screen.boxAttribute = colours.menuBox;
    drawBox(p);
    printAt(p, 4, 2, " PARAMETER VALUES  $", colours.label);
    printAt(p, 5, 2, "ITLV FACT: $", colours.normalText);
    printNumber(p, parameters.interleave());
    printAt(p, 6, 2, "NO. FMTS: $", colours.normalText);
    printAt(p, 7, 2, "NO. VERFS:$", colours.normalText);
    showRunParameters(p, p.drive.parameters);
    printAt(p, 8, 2, "ERR CODE: $", colours.normalText);
    showErrorCode(p, r.lastStatus);
    printAt(p, ERROR_TRACK_COUNT_ROW, 25, "CURRENT NO. OF BAD TRACKS $", colours.normalText);
    printAt(p, 14, 20, "CURRENT LOCATION$", colours.normalText);
    printAt(p, 15, 23, "CYL$", colours.label);
    printAt(p, 15, 29, "HEAD$", colours.label);
    printAt(p, 14, 45, "PASS COUNTER$", colours.normalText);
    printAt(p, 15, 46, "FMT$", colours.label);
    printAt(p, 15, 52, "VER$", colours.label);

    r.formatPass = 0;
    r.verifyPass = 0;
    showFormatPass(p, 0);
    showVerifyPass(p, 0);
    r.errorTrackCount = countBadTracks(p.data);
}

// The menu shows the quick test's counts: they are shown again.
AfterHotKey quickTestOnTestMenu(Program& p) {
    toggleQuickTest(p.drive);
    showRunParameters(p, p.drive.parameters);
    return AfterHotKey::CURSOR_BACK;
}

// Alt-B empties the bad-track list and hands the menu back to be drawn with it.
AfterHotKey clearListKey(Program& p) {
    clearBadTrackList(p.data);
    p.data.badTrackList()[1] = 0x00;  // the byte after the first entry's end mark
    p.data.badTrackCount = 0;
    p.ui.selectorResult.listCleared = true;
    return AfterHotKey::END_SELECTION;
}

constexpr HotKey TEST_MENU_HOT_KEYS[] = {{keys::ALT_T, quickTestOnTestMenu}, RESET_DRIVE_KEY, {keys::ALT_B, clearListKey}};

// Selection: false when the user leaves with ESC. In command mode the preset kind is taken.
bool selectKind(Program& p) {
    TestRun& r = run(p);
    for (;;) {
        clearRowFrom(p, ERROR_TRACK_COUNT_ROW, ERROR_TRACK_COUNT_COLUMN);
        printNumber(p, r.errorTrackCount);
        if (p.commands.commandMode) return true;
        for (;;) {
            const MenuDefinition& menu = p.ui.menu;
            placeCursor(p, static_cast<std::uint8_t>(menu.firstRow + menu.currentItem), menu.itemColumn);
            runSelector(p, TEST_MENU_KEYS);
            const SelectorResult& result = p.ui.selectorResult;
            if (result.listCleared) {  // Alt-B emptied the bad-track list
                r.errorTrackCount = 0;
                break;
            }
            if (result.rescan) continue;
            if (result.key == RESULT_ESCAPE) return false;
            r.kind = static_cast<TestKind>(menu.currentItem);
            return true;
        }
    }
}

void prepareRun(Program& p) {
    TestRun& r = run(p);
    ElapsedClock& clock = p.engine.elapsedClock;
    std::ranges::copy(p.data.badTrackList(), p.engine.errorTrackList.begin());
    r.formatPass = 0;
    r.verifyPass = 0;
    r.cylindersSinceUpdate = 0;
    clock.days = 0;
    clock.lastHours = 0;
    if (kindOf(r).timed) {
        estimateDuration(p, p.drive.parameters, r.kind);
        printAt(p, 19, 20, "ELAPSED TIME = $", p.ui.colours.normalText);
        clock.elapsedHours = 0;
        clock.elapsedMinutes = 0;
        clock.elapsedHundredths = 0;
        showElapsedTime(p, p.engine.elapsedClock);
        r.clockRunning = true;
        // A kind that formats starts its clock once the question is answered.
        if (!kindOf(r).formatsDrive()) startElapsedClock(p.platform.dos, p.engine.elapsedClock);
    }
    r.lastStatus = 0;
    showErrorCode(p, r.lastStatus);
}

// The question before a format: true for Y or y, false for N or n.
bool confirmed(Program& p) {
    LineBuffer& line = p.ui.lineBuffer;
    for (;;) {
        printAt(p, MESSAGE_ROW, 25, "ALL DATA WILL BE DESTROYED!$", alarmAttribute(p));
        printString(p, " continue? (y/n) $", p.ui.colours.normalText);
        for (;;) {
            clearRowFrom(p, MESSAGE_ROW, ANSWER_COLUMN);
            line.setMaximum(1);
            enterLine(p, line);
            if (p.ui.lineEscaped || p.ui.lineEmpty) continue;
            const std::uint8_t answer = line.character(0);
            if (answer == 0x00 || answer == '\r') continue;
            if (answer == 'Y' || answer == 'y') return true;
            if (answer == 'N' || answer == 'n') return false;
            break;  // any other answer: the question again
        }
    }
}

bool keyWaiting(Program& p) { return p.platform.keyboard.peekKey().has_value(); }

// A key stops the run: every waiting key is discarded and the time of day put back.
void stopByKey(Program& p) {
    TestRun& r = run(p);
    r.abortedByKey = true;
    p.platform.keyboard.flushBuffer();
    p.platform.keyboard.directConsoleIo(FLUSH_FOLLOW_UP_BYTE);
    if (r.clockRunning) restoreTimeOfDay(p.platform.dos, p.engine.elapsedClock);
}

void showListFullStop(Program& p) {
    printAt(p, 21, 15, "TESTING WAS TERMINATED!  MORE THAN 70 ERRORS WERE DETECTED.$", alarmAttribute(p));
    printAt(p, 22, 15, "DRIVE NOT SUITABLE FOR USE.  HIT ANY KEY TO CONTINUE.$", alarmAttribute(p));
    waitForAnyKey(p);
}

// One walk over the test area, head fastest: a test pass or a marking pass.
PassEnd runTestPass(Program& p, RunProgress& progress) {
    TestRun& r = run(p);
    const DriveParameters& parameters = p.drive.parameters;
    r.cylinder = parameters.startCylinder();
    r.head = 0;
    progress.testPassBegins(static_cast<std::uint16_t>(r.verifyPass + 1));
    seekHome(p);
    // Wide counters: a head or cylinder count from a file or a command cannot make them wrap,
    // and a cylinder count not above the starting cylinder gives an empty area.
    for (std::uint32_t cylinder = parameters.startCylinder(); cylinder < parameters.cylinders(); ++cylinder) {
        for (std::uint32_t head = 0; head < parameters.heads(); ++head) {
            r.cylinder = static_cast<std::uint16_t>(cylinder);
            r.head = static_cast<std::uint8_t>(head);
            // The keyboard is polled once before every track.
            if (keyWaiting(p)) {
                stopByKey(p);
                return PassEnd::KEY_STOP;
            }
            progress.track(r.cylinder, r.head, r.phase);
            if (testTrack(p, r.kind, r.phase, r.verifyPass, r.cylinder, r.head)) {
                progress.errorTracksFound(r.errorTrackCount);
                if (r.errorTrackCount >= MAX_ERROR_TRACKS) {
                    showListFullStop(p);
                    return PassEnd::LIST_FULL;
                }
            }
        }
        if (r.phase == RunPhase::PHASE_TEST && ++r.cylindersSinceUpdate >= ELAPSED_UPDATE_CYLINDERS) {
            r.cylindersSinceUpdate = 0;
            progress.elapsedTimeDue();
        }
    }
    return PassEnd::COMPLETED;
}

// A format pass; on a failing format call the run is over: false after the message and a key.
bool formatPassSucceeds(Program& p, RunProgress& progress) {
    TestRun& r = run(p);
    const std::uint8_t status = runFormatPass(p, p.engine.savedRetrySettings, progress, r.formatPass, r.verifyPass);
    if (status == disk_status::OK) return true;
    r.lastStatus = status;
    showErrorCode(p, status);
    clearScreen(p);
    printAt(p, MESSAGE_ROW, 10, "FORMAT ERROR.  ABORTING AFTER RETRIES.  HIT ANY KEY TO CONTINUE$",
            alarmAttribute(p));
    showErrorCodeLine(p, status);
    waitForAnyKey(p);
    if (r.clockRunning) restoreTimeOfDay(p.platform.dos, p.engine.elapsedClock);
    return false;
}

void writeBackDriveLogIfDue(Program& p) {
    if (p.data.listFromUserFile) return;
    if (countBadTracks(p.data) >= p.data.logBaselineCount) writeBackDriveLog(p);
}

// A run carries its bad tracks into the bad-track list when at least one pass was completed.
bool qualifies(const TestRun& r) {
    switch (kindOf(r).listTakeOver) {
        case ListTakeOver::AFTER_A_TEST_PASS: return r.verifyPass > 0;
        case ListTakeOver::AFTER_A_TEST_OR_FORMAT_PASS: return r.formatPass > 0 || r.verifyPass > 0;
        case ListTakeOver::NEVER: break;
    }
    return false;
}

void endRun(Program& p) {
    const TestRun& r = run(p);
    if (!qualifies(r) || r.errorTrackCount < p.data.logBaselineCount) return;
    std::ranges::copy(p.engine.errorTrackList, p.data.badTrackList().begin());
    writeBackDriveLogIfDue(p);
}

void finishRun(Program& p, RunProgress& progress) {
    TestRun& r = run(p);
    if (r.phase == RunPhase::PHASE_MARK_FORMATTED) {
        writeBackDriveLogIfDue(p);
        return;
    }
    if (r.clockRunning) {
        restoreTimeOfDay(p.platform.dos, p.engine.elapsedClock);
        if (kindOf(r).markingPass == MarkingPass::AFTER_TESTS && p.engine.errorTrackList[0] != LIST_END_MARK) {
            r.phase = RunPhase::PHASE_MARK_TESTED;
            r.clockRunning = false;
            runTestPass(p, progress);  // completed or stopped by a key, the run ends the same way
        }
    }
    endRun(p);
}

// The format passes, test passes and marking passes of the chosen kind, in order.
void carryOutRun(Program& p, RunProgress& progress) {
    TestRun& r = run(p);
    const DriveParameters& parameters = p.drive.parameters;
    const RunKind& kind = kindOf(r);
    if (kind.formatsDrive() && !formatPassSucceeds(p, progress)) return endRun(p);
    if (kind.markingPass == MarkingPass::INSTEAD_OF_TESTS) r.phase = RunPhase::PHASE_MARK_FORMATTED;
    for (;;) {
        const PassEnd end = runTestPass(p, progress);
        if (end == PassEnd::KEY_STOP) return endRun(p);
        if (end == PassEnd::LIST_FULL || r.phase != RunPhase::PHASE_TEST) break;
        // The counters are tested after a pass, so a count of 0 still gives one pass.
        ++r.verifyPass;
        if (r.verifyPass < parameters.verifiesPerFormat()) continue;
        if (kind.formatPasses != FormatPasses::EACH_ROUND) break;
        ++r.formatPass;
        if (r.formatPass >= parameters.formatCount()) break;
        r.verifyPass = 0;
        if (!formatPassSucceeds(p, progress)) return endRun(p);
    }
    finishRun(p, progress);
}

}  // namespace

const MenuLayout PERFORM_TEST_MENU{
    PERFORM_TEST_ITEMS.view(), 25, LAST_KIND, 4, 26, LAST_KIND, false, "PERFORM TEST$", 0, 33,
    "\x18\x19 to scan. F1-F5 or RET to sel. option. Alt-b-clr trk. ESC-exit. H-help.$", 3, 5, 0, {}};

const SelectorKeys TEST_MENU_KEYS{helpKey<Program>, TEST_MENU_HOT_KEYS, nullptr, {}, nullptr, nullptr};

void performTest(Program& p) {
    TestRun& r = run(p);
    // PERFORM TEST is the main-menu function running; the command file runs it with none chosen,
    // so the caller's number is put back on the way out.
    const std::uint8_t callingFunction = p.core.activeFunction;
    p.core.activeFunction = functionNumber(MainMenuItem::PERFORM_TEST);
    for (;;) {
        if (!driveAnswers(p)) break;
        drawTestScreen(p);
        if (!selectKind(p)) break;
        // Every disk call of the run goes through the active tables.
        const ActiveTablesScope running(p);
        prepareRun(p);
        if (kindOf(r).formatsDrive()) {
            // N or n starts the whole screen again, from the readiness check.
            if (!p.commands.commandMode && !confirmed(p)) continue;
            if (kindOf(r).timed) startElapsedClock(p.platform.dos, p.engine.elapsedClock);
        }
        TestScreenProgress progress(p, p.engine.elapsedClock);
        carryOutRun(p, progress);
        // What the run did to the drive lasts before the menu or the next command comes back,
        // whatever then befalls the machine.
        p.platform.disk.syncDrive(p.drive.biosDrive);
        break;
    }
    r.phase = RunPhase::PHASE_TEST;
    p.core.activeFunction = callingFunction;
}

}  // namespace korvel
