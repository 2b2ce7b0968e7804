// The drives' modelled time against the period's own estimate, through the built program: one-pass
// runs whose PERFORM TEST screen shows both the estimate and, at the run's last key poll, the
// elapsed time. The default machine at every interleave, the fit of each estimate table over
// drives of 1 to 8 heads at interleaves 2 to 8 (printed cell by cell), and a controller too slow
// for a tight interleave. The format table is held to the format passes alone: what FORMAT & R/W
// TEST takes beyond DEST. RD/WRT TEST on the same drive, in the estimate and on the clock alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/korvel_process.h"

namespace korvel {
namespace {

// The runs the screen times, each estimated from its tables.
enum class RunKind { FORMAT_READ_WRITE, VERIFY, READ_WRITE };
const char* const RUN_NAMES[] = {"FORMAT & R/W TEST (format and read/write tables)", "NON-DEST. VERIFY (verify table)",
                                 "DEST. RD/WRT TEST (read/write table)"};
enum class Table { FORMAT, VERIFY, READ_WRITE };
const char* const TABLE_NAMES[] = {"format (format passes)", "verify (NON-DEST. VERIFY)", "read/write (DEST. RD/WRT TEST)"};

// "0 HRS. 34.95 MINS." at a column of a screen row, in minutes.
double minutesAt(const host::ScreenRecord& screen, unsigned row, unsigned column) {
    const std::string text = screen.text(row, column, 40);
    unsigned hours = 0;
    double minutes = 0;
    if (std::sscanf(text.c_str(), "%u HRS. %lf MINS.", &hours, &minutes) != 2) {
        std::string all;
        for (unsigned r = 0; r < 25; ++r) all += screen.row(r) + "\n";
        ADD_FAILURE() << "no time in row " << row << ":\n" << all;
        return 0;
    }
    return hours * 60 + minutes;
}

struct Fit {
    double estimate = 0;  // minutes, as the screen shows them
    double elapsed = 0;
    double error() const { return (elapsed - estimate) / estimate; }
    Fit operator-(const Fit& other) const { return {estimate - other.estimate, elapsed - other.elapsed}; }
};

struct FitDrive {
    unsigned cylinders = 615;
    unsigned heads = 4;
    bool defaultMachine = true;    // the default machine's drive (AT type 2 with its defects)
    std::string timingLine = {};  // a line of machine.txt that replaces the default's
};

// One quick-test run (one format, one test pass) at an interleave, on a drive formatted
// at that interleave, read from the screen at the run's last key poll, which shows the elapsed
// time of the last 20-cylinder update. A drive of its own geometry sits behind CMOS type 1, its
// cylinders and heads typed on the parameter screen first.
Fit fitOf(RunKind kind, unsigned interleave, const FitDrive& drive = {}) {
    std::vector<std::string> initArguments;
    std::string keys;
    if (!drive.defaultMachine) {
        initArguments = {"--drive0", std::to_string(drive.cylinders) + "x" + std::to_string(drive.heads)};
        keys = "F1 F10 \"" + std::to_string(drive.cylinders) + "\" RET S-F1 \"" + std::to_string(drive.heads) + "\" RET ESC ";
    }
    initArguments.push_back("--interleave");
    initArguments.push_back(std::to_string(interleave));
    TemporaryMachine machine(initArguments);
    EXPECT_EQ(machine.init().exitStatus, 0) << machine.init().standardError;
    if (!drive.timingLine.empty()) {
        // The description holds every timing key already: the one given replaces its line.
        std::ifstream in(machine.path() + "/machine.txt");
        std::stringstream text;
        for (std::string line; std::getline(in, line);) {
            const std::string key = drive.timingLine.substr(0, drive.timingLine.find(' '));
            text << (line.starts_with(key) ? drive.timingLine : line) << "\n";
        }
        std::ofstream(machine.path() + "/machine.txt") << text.str();
    }
    const char* const choose[] = {"F5 F5 \"y\" RET", "F5 F1", "F5 F3"};
    const KorvelRun run = runKorvel({.machine = machine.path(),
                                     .keys = keys + "ALT-T " + choose[static_cast<int>(kind)] + " SNAP:" +
                                             std::to_string(drive.cylinders * drive.heads),
                                     .tail = {"il", std::to_string(interleave)}});
    if (run.screens.empty()) {
        ADD_FAILURE() << "no screen: " << run.screenError << run.standardError;
        return {};
    }
    const host::ScreenRecord& screen = run.screens[0];
    return Fit{minutesAt(screen, 18, 46), minutesAt(screen, 19, 35)};
}

// A table's fit: its run's, or for the format table the format passes', which are what FORMAT &
// R/W TEST takes beyond the test pass that DEST. RD/WRT TEST makes over the same drive, both shown
// at the same last 20-cylinder update.
Fit fitOf(Table table, unsigned interleave, const FitDrive& drive) {
    switch (table) {
    case Table::FORMAT:
        return fitOf(RunKind::FORMAT_READ_WRITE, interleave, drive) - fitOf(RunKind::READ_WRITE, interleave, drive);
    case Table::VERIFY: return fitOf(RunKind::VERIFY, interleave, drive);
    case Table::READ_WRITE: return fitOf(RunKind::READ_WRITE, interleave, drive);
    }
    return {};
}

TEST(DriveTimeFit, TheDefaultMachineEndsEveryInterleaveOfEachTableWithinTenPercentOfItsEstimate) {
    // The default machine (AT type 2: 615 cylinders, 4 heads, its maker's defects), formatted
    // at the interleave the run uses.
    for (const RunKind kind : {RunKind::FORMAT_READ_WRITE, RunKind::VERIFY, RunKind::READ_WRITE}) {
        for (unsigned interleave = 2; interleave <= 8; ++interleave) {
            const Fit fit = fitOf(kind, interleave);
            std::printf("default machine, %s, interleave %u: estimate %.2f min, elapsed %.2f min, %+.1f%%\n",
                        RUN_NAMES[static_cast<int>(kind)], interleave, fit.estimate, fit.elapsed, 100 * fit.error());
            EXPECT_LE(std::fabs(fit.error()), 0.10) << RUN_NAMES[static_cast<int>(kind)] << " at interleave " << interleave
                                                    << ": estimate " << fit.estimate << " min, elapsed " << fit.elapsed;
        }
    }
}

TEST(DriveTimeFit, TrackTimesGrowWithTheInterleaveAndATooSlowControllerIsFasterAtAWiderOne) {
    // The default machine's verify and read/write runs take longer at each wider interleave, as the
    // tables' rows do.
    for (const RunKind kind : {RunKind::VERIFY, RunKind::READ_WRITE}) {
        double last = 0;
        for (unsigned interleave = 2; interleave <= 8; ++interleave) {
            const double elapsed = fitOf(kind, interleave).elapsed;
            EXPECT_GT(elapsed, last) << RUN_NAMES[static_cast<int>(kind)] << " at interleave " << interleave;
            last = elapsed;
        }
    }
    // A machine whose CPU takes 2.5 ms to move a sector misses each next sector at 2:1 and 3:1 and
    // waits about a revolution for it: a track's read and write-back take some 35 revolutions
    // there (16.67 ms each) against 8 at 4:1.
    const FitDrive slow{615, 4, true, "drive0.sector-transfer = 2.5 ms"};
    std::vector<double> perTrack;  // milliseconds, interleaves 2 to 5
    for (unsigned interleave = 2; interleave <= 5; ++interleave) {
        perTrack.push_back(fitOf(RunKind::READ_WRITE, interleave, slow).elapsed * 60000 / (600 * 4));
    }
    EXPECT_GT(perTrack[0], 34 * 16.67);
    EXPECT_GT(perTrack[1], 34 * 16.67);
    EXPECT_LT(perTrack[2], 10 * 16.67);
    EXPECT_LT(perTrack[2], perTrack[3]);
}

// Drives of 1 to 8 heads, as many cylinders as keep a run over a minute (so that the screen's
// whole seconds count little), and a last 20-cylinder update just before the last cylinder.
constexpr unsigned FIT_CYLINDERS[] = {1001, 501, 341, 261, 201, 181, 161, 141};

// Prints the table's fit cell by cell. Every cell is within 20% of its estimate and every cell of
// 4 to 8 heads within 10%; `leastWithinTen` cells in all are within 10%.
void expectTableFits(Table table, unsigned leastWithinTen) {
    std::ostringstream report;
    report << "fit of the " << TABLE_NAMES[static_cast<int>(table)]
           << " table: elapsed against estimate, in per cent (rows interleave, columns heads)\n      ";
    for (unsigned heads = 1; heads <= 8; ++heads) report << "   " << heads << " head" << (heads == 1 ? " " : "s");
    report << "\n";
    unsigned withinTen = 0;
    unsigned withinTwenty = 0;
    std::vector<std::string> wideOfTen;
    for (unsigned interleave = 2; interleave <= 8; ++interleave) {
        report << "  " << interleave << ":1 ";
        for (unsigned heads = 1; heads <= 8; ++heads) {
            Fit fit = fitOf(table, interleave, FitDrive{FIT_CYLINDERS[heads - 1], heads, false});
            // The read/write table's one-head entries at 7:1 and 8:1 are 1131 and 1279, a digit
            // short of their row: the screen shows the estimate as it stands, and the model is held
            // to the entry the row implies, 10 times it (marked * in the report). An entry is a
            // track's time in 1/2097152 minute.
            const bool shortEntry = table == Table::READ_WRITE && heads == 1 && interleave >= 7;
            if (shortEntry) {
                const double entry = interleave == 7 ? 1131 : 1279;
                fit.estimate += 9 * entry * FIT_CYLINDERS[0] / 2097152;
            }
            char cell[16];
            std::snprintf(cell, sizeof cell, shortEntry ? "%+8.1f*" : "%+9.1f", 100 * fit.error());
            report << cell;
            withinTen += std::fabs(fit.error()) <= 0.10;
            withinTwenty += std::fabs(fit.error()) <= 0.20;
            if (heads >= 4 && std::fabs(fit.error()) > 0.10) wideOfTen.push_back(std::to_string(interleave) + ":1/" + std::to_string(heads));
        }
        report << "\n";
    }
    report << "  within 10%: " << withinTen << " of 56 cells; within 20%: " << withinTwenty << " of 56\n";
    std::fputs(report.str().c_str(), stdout);
    EXPECT_EQ(withinTwenty, 56u) << report.str();
    EXPECT_EQ(wideOfTen, std::vector<std::string>{}) << report.str();
    EXPECT_GE(withinTen, leastWithinTen) << report.str();
}

// Every cell of the format table within 10%, at least 80% of the verify table's (45 of 56). The
// read and write table's cells of 1 to 3 heads at interleaves 4, 5, 7 and 8 ask one to two
// revolutions a track more than the model's mechanics give (they stay 11 to 18% below): 44 of 56
// within 10%.
TEST(DriveTimeFit, FormatTable) { expectTableFits(Table::FORMAT, 56); }
TEST(DriveTimeFit, VerifyTable) { expectTableFits(Table::VERIFY, 45); }
TEST(DriveTimeFit, ReadWriteTable) { expectTableFits(Table::READ_WRITE, 44); }

}  // namespace
}  // namespace korvel
