// The five kinds of run and what each does, as one table: a new kind is a row here, its menu
// text beside it and its command in the command table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel {

// The kinds, numbered as the PERFORM TEST menu lists them (the kind is its menu row).
enum class TestKind : std::uint8_t {
    NON_DEST_VERIFY = 0,
    DEST_VERIFY = 1,
    DEST_RW_TEST = 2,
    FORMAT_DRIVE = 3,
    FORMAT_RW_TEST = 4,
};

// The format passes of a run: none, one before anything else, or one before each round of
// verifiesPerFormat test passes, formatCount rounds.
enum class FormatPasses : std::uint8_t { NONE, ONE, EACH_ROUND };

// What a test pass does with each track, and so which table the estimate takes its times from.
enum class TrackTest : std::uint8_t { VERIFY, READ_WRITE };

// The pass that formats every listed track bad: none, in place of the test passes (after the
// format pass), or after the last test pass when the list is not empty.
enum class MarkingPass : std::uint8_t { NONE, INSTEAD_OF_TESTS, AFTER_TESTS };

// After which passes the run's list of bad tracks replaces the bad-track list.
enum class ListTakeOver : std::uint8_t { NEVER, AFTER_A_TEST_PASS, AFTER_A_TEST_OR_FORMAT_PASS };

struct RunKind {
    TestKind kind;
    std::string_view menuText;  // its item on the PERFORM TEST menu
    FormatPasses formatPasses;  // a kind that formats asks "ALL DATA WILL BE DESTROYED!" first
    TrackTest trackTest;
    bool destructive;           // a failing track, and a listed one in the first pass, is formatted bad
    MarkingPass markingPass;
    bool timed;                 // the estimate is shown and the elapsed time counted
    ListTakeOver listTakeOver;

    constexpr bool formatsDrive() const { return formatPasses != FormatPasses::NONE; }
};

inline constexpr std::array<RunKind, 5> RUN_KINDS{{
    {TestKind::NON_DEST_VERIFY, "F1   NON-DEST. VERIFY", FormatPasses::NONE, TrackTest::VERIFY, false,
     MarkingPass::NONE, true, ListTakeOver::AFTER_A_TEST_PASS},
    {TestKind::DEST_VERIFY, "F2   DEST. VERIFY", FormatPasses::NONE, TrackTest::VERIFY, true, MarkingPass::NONE,
     true, ListTakeOver::AFTER_A_TEST_PASS},
    {TestKind::DEST_RW_TEST, "F3   DEST. RD/WRT TEST", FormatPasses::NONE, TrackTest::READ_WRITE, true,
     MarkingPass::NONE, true, ListTakeOver::AFTER_A_TEST_PASS},
    {TestKind::FORMAT_DRIVE, "F4   FORMAT DRIVE", FormatPasses::ONE, TrackTest::READ_WRITE, false,
     MarkingPass::INSTEAD_OF_TESTS, false, ListTakeOver::NEVER},
    {TestKind::FORMAT_RW_TEST, "F5   FORMAT & R/W TEST", FormatPasses::EACH_ROUND, TrackTest::READ_WRITE, false,
     MarkingPass::AFTER_TESTS, true, ListTakeOver::AFTER_A_TEST_OR_FORMAT_PASS},
}};

// The table is in menu order: row i is the kind numbered i.
constexpr bool inMenuOrder() {
    for (std::size_t i = 0; i < RUN_KINDS.size(); ++i) {
        if (static_cast<std::size_t>(RUN_KINDS[i].kind) != i) return false;
    }
    return true;
}
static_assert(inMenuOrder());

constexpr const RunKind& runKind(TestKind kind) { return RUN_KINDS[static_cast<std::size_t>(kind)]; }

}  // namespace korvel
