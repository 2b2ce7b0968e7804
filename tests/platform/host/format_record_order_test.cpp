// The rule that a track's record is logged only once the data its change wrote has reached the
// medium: event sequences and the records each leaves free to log.
#include "platform/host/format_record_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::host {
namespace {

// One event. The value is a position in the data for CHANGED and WRITTEN_UP_TO and a number of
// records for LOGGED; the other kinds do not use it.
struct Step {
    enum Kind { CHANGED, WRITTEN_UP_TO, ALL_WRITTEN, DATA_WRITTEN, SYNCED, LOGGED, FOLDED } kind;
    std::uint64_t value = 0;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    // Both counts are taken after the last step. A record that is free to log still waits until it
    // is logged, so lasting is part of waiting.
    std::size_t lasting;
    std::size_t waiting;
};

TEST(FormatRecordOrder, ARecordIsFreeToLogOnlyOnceItsDataIsWrittenAndSynced) {
    using S = Step;
    // The row on logged records, traced: three changes at 1, 2 and 3, written up to 2 and synced,
    // leave two of three free; logging one leaves one free of two waiting.
    const std::vector<Case> cases = {
        {"a change with nothing held back and nothing unsynced", {{S::CHANGED, 0}, {S::WRITTEN_UP_TO, 0}}, 1, 1},
        {"its zeros still held back", {{S::DATA_WRITTEN}, {S::CHANGED, 4096}, {S::WRITTEN_UP_TO, 0}, {S::SYNCED}}, 0, 1},
        {"its zeros written, not synced", {{S::CHANGED, 4096}, {S::DATA_WRITTEN}, {S::WRITTEN_UP_TO, 4096}}, 0, 1},
        {"written before other data went out unsynced",
         {{S::CHANGED, 0}, {S::WRITTEN_UP_TO, 0}, {S::DATA_WRITTEN}, {S::CHANGED, 8192}, {S::WRITTEN_UP_TO, 8192}}, 1, 2},
        {"written and synced", {{S::DATA_WRITTEN}, {S::CHANGED, 4096}, {S::WRITTEN_UP_TO, 4096}, {S::SYNCED}}, 1, 1},
        {"only the records whose zeros went out before the sync",
         {{S::DATA_WRITTEN}, {S::CHANGED, 4096}, {S::CHANGED, 8192}, {S::WRITTEN_UP_TO, 4096}, {S::SYNCED}}, 1, 2},
        {"a sync frees nothing written after it",
         {{S::DATA_WRITTEN}, {S::CHANGED, 4096}, {S::SYNCED}, {S::DATA_WRITTEN}, {S::WRITTEN_UP_TO, 4096}}, 0, 1},
        {"everything written ends the batch",
         {{S::DATA_WRITTEN}, {S::CHANGED, 4096}, {S::CHANGED, 9000}, {S::ALL_WRITTEN}, {S::SYNCED}}, 2, 2},
        {"logged records leave the count",
         {{S::DATA_WRITTEN}, {S::CHANGED, 1}, {S::CHANGED, 2}, {S::CHANGED, 3}, {S::WRITTEN_UP_TO, 2}, {S::SYNCED},
          {S::LOGGED, 1}},
         1, 2},
        {"a fold takes every record, its data written or not",
         {{S::DATA_WRITTEN}, {S::CHANGED, 1}, {S::CHANGED, 2}, {S::WRITTEN_UP_TO, 1}, {S::FOLDED}, {S::SYNCED},
          {S::CHANGED, 0}, {S::WRITTEN_UP_TO, 0}},
         1, 1},
    };
    for (const Case& c : cases) {
        FormatRecordOrder order;
        // Tracks are numbered in the order of their changes, so a track's number is also its place
        // in the sequence.
        std::uint32_t track = 0;
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::CHANGED: order.changed(track++, step.value); break;
                case Step::WRITTEN_UP_TO: order.writtenUpTo(step.value); break;
                // With the flag set the position does not matter: the row that uses it passes 0,
                // yet its records at 4096 and 9000 both come free at the sync.
                case Step::ALL_WRITTEN: order.writtenUpTo(0, true); break;
                case Step::DATA_WRITTEN: order.dataWritten(); break;
                case Step::SYNCED: order.dataSynced(); break;
                case Step::LOGGED: order.logged(step.value); break;
                case Step::FOLDED: order.loggedAll(); break;
            }
        }
        EXPECT_EQ(order.lasting(), c.lasting) << c.name;
        EXPECT_EQ(order.waiting(), c.waiting) << c.name;
        if (order.waiting() > 0) {
            // Records leave from the front, so the first one waiting is the oldest. After three
            // changes and one logged, two wait and the first is track 3 - 2 = 1.
            EXPECT_EQ(order.track(0), track - order.waiting()) << c.name;
        }
    }
}

}  // namespace
}  // namespace korvel::host
