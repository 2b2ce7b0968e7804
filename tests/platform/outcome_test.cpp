/*
 * Checks how a failure travels through nested steps that return an Outcome, and how a Diagnostic
 * is turned into text. The helpers form a chain, checked over doubled over made, in which
 * KORVEL_TRY either yields the step's value or returns its problem from the enclosing function.
 */
#include "platform/outcome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvel {
namespace {

Outcome<std::unique_ptr<int>> made(bool works) {
    if (!works) return Diagnostic{"machine.txt", 7, "drive0 has no image", 2};
    return std::make_unique<int>(42);
}

// Two steps in a row: the second runs only when the first worked.
Outcome<int> doubled(bool firstWorks, bool secondWorks, int& secondRuns) {
    // A unique_ptr cannot be copied, so this works only if the macro moves the value out.
    const auto first = KORVEL_TRY(made(firstWorks));
    ++secondRuns;
    const auto second = KORVEL_TRY(made(secondWorks));
    return *first + *second;
}

Outcome<Done> checked(bool works, bool& after) {
    int secondRuns = 0;
    // The int is dropped here, yet a problem still has to pass from an Outcome of int into one of
    // Done.
    KORVEL_TRY(doubled(works, true, secondRuns));
    after = true;
    return Done{};
}

TEST(Outcome, TryHandsBackTheFirstProblemUnchangedAndMovesTheValueOn) {
    struct Case {
        bool first, second;
        bool works;
        int secondRuns;
    };
    // A failed first step leaves secondRuns at 0; a failed second still gives 1, as the count
    // rises before that step is tried.
    for (const Case c : {Case{true, true, true, 1}, Case{false, true, false, 0}, Case{true, false, false, 1}}) {
        int secondRuns = 0;
        const auto result = doubled(c.first, c.second, secondRuns);
        EXPECT_EQ(static_cast<bool>(result), c.works);
        EXPECT_EQ(secondRuns, c.secondRuns);
        if (c.works) {
            EXPECT_EQ(*result, 84);
        } else {
            EXPECT_EQ(result.problem().text(), "machine.txt:7: drive0 has no image");
            EXPECT_EQ(result.problem().error, 2);
        }
    }
    for (const bool works : {true, false}) {
        bool after = false;
        const auto result = checked(works, after);
        EXPECT_EQ(static_cast<bool>(result), works);
        EXPECT_EQ(after, works);
    }
}

TEST(Outcome, DiagnosticTextNamesTheFileAndLineOnlyWhenItHasThem) {
    EXPECT_EQ((Diagnostic{"", 0, "no such option"}.text()), "no such option");
    EXPECT_EQ((Diagnostic{"machine.txt", 0, "is a directory"}.text()), "machine.txt: is a directory");
    EXPECT_EQ((Diagnostic{"machine.txt", 3, "malformed"}.text()), "machine.txt:3: malformed");
}

}  // namespace
}  // namespace korvel
