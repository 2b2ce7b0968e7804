// Reading and writing defect lists: every kind, the whole-track and whole-cylinder forms, and a
// message naming the file, the line and the problem for each kind of mistake.
#include <gtest/gtest.h>

#include "platform/pc/defect_list.h"

namespace korvel::pc {
namespace {

// Cylinders run from 0 to 614, heads from 0 to 3 and sectors from 1 to 17; the limits tested below
// follow from these.
constexpr DiskGeometry DRIVE{615, 4, 17};

TEST(DefectList, ReadsEveryKind) {
    // The text mixes spaces with a tab and LF with CRLF, and has a comment line, a trailing
    // comment and a blank line; none of these may alter the eleven entries.
    const std::string text =
        "# maker's list\n"
        "102 1 9 ecc\n"
        "217 0 * ecc   # whole track\r\n"
        "\n"
        "347 3 4 corrected\n"
        "411\t2 12 idnf\n"
        "488 0 6 amnf\n"
        "500 * * seek\n"
        "501 2 * noformat\n"
        "502 1 3 timeout\n"
        "503 0 17 status bb\n"
        "530 1 * intermittent 0.25\n"
        "614 3 1 intermittent 1\n";
    const auto defects = parseDefectList(text, "d.txt", DRIVE);
    ASSERT_TRUE(defects) << defects.problem().text();
    // A star for the sector becomes WHOLE_TRACK, and with seek a star for the head becomes
    // ALL_HEADS. The status is read as hex, so bb is 0xBB; the last field is the share, 0.25 or 1.
    const DefectList expected{
        {102, 1, 9, DefectKind::ECC},
        {217, 0, WHOLE_TRACK, DefectKind::ECC},
        {347, 3, 4, DefectKind::CORRECTED},
        {411, 2, 12, DefectKind::IDNF},
        {488, 0, 6, DefectKind::AMNF},
        {500, ALL_HEADS, WHOLE_TRACK, DefectKind::SEEK},
        {501, 2, WHOLE_TRACK, DefectKind::NOFORMAT},
        {502, 1, 3, DefectKind::TIMEOUT},
        {503, 0, 17, DefectKind::STATUS, 0xBB},
        {530, 1, WHOLE_TRACK, DefectKind::INTERMITTENT, 0, 0.25},
        {614, 3, 1, DefectKind::INTERMITTENT, 0, 1.0},
    };
    EXPECT_EQ(*defects, expected);
    // Written out, the list reads back the same.
    const auto again = parseDefectList(formatDefectList(*defects), "d.txt", DRIVE);
    // Stop here on a refusal, as the comparison below needs a list to look at.
    ASSERT_TRUE(again) << again.problem().text();
    EXPECT_EQ(*again, expected);
}

TEST(DefectList, MistakesNameTheFileLineAndProblem) {
    struct Case {
        const char* line;
        const char* problem;  // a part of the message
    };
    // 1O2 holds a letter, and 615 is one past the last cylinder. A star for the head is accepted
    // with seek but refused with ecc. 1BB is too big for a one-byte status, and nan has to be
    // refused although it can be parsed as a floating-point number.
    const Case cases[] = {
        {"102 1 9", "expected CYLINDER HEAD SECTOR KIND"},
        {"102 1 9 ecc 0.5 extra", "too many fields"},
        {"102 1 9 scratch", "unknown kind \"scratch\""},
        {"1O2 1 9 ecc", "malformed cylinder \"1O2\""},
        {"615 1 9 ecc", "cylinder 615 is beyond the drive's 615 cylinders"},
        {"102 4 9 ecc", "head 4 is beyond the drive's 4 heads"},
        {"102 -1 9 ecc", "malformed head"},
        {"102 1 0 ecc", "sector 0 is out of range (1 to 17, or *)"},
        {"102 1 x ecc", "malformed sector \"x\" (1 to 17, or *)"},
        {"102 1 18 ecc", "sector 18 is beyond the drive's 17 sectors per track"},
        {"102 1 * seek", "HEAD and SECTOR must be *"},
        {"102 * * ecc", "malformed head \"*\""},
        {"102 1 5 noformat", "SECTOR must be *"},
        {"102 1 5 status", "status needs the status"},
        {"102 1 5 status 00", "malformed status \"00\""},
        {"102 1 5 status 1BB", "malformed status"},
        {"102 1 5 intermittent", "needs the share"},
        {"102 1 5 intermittent 1.5", "malformed share \"1.5\""},
        {"102 1 5 intermittent nan", "malformed share"},
        {"102 1 5 ecc 0.5", "ecc takes no SHARE"},
        {"99999999999 1 5 ecc", "malformed cylinder"},
    };
    for (const Case& c : cases) {
        const std::string text = "# list\n100 0 1 ecc\n" + std::string(c.line) + "\n";
        const auto refused = parseDefectList(text, "drive0-defects.txt", DRIVE);
        ASSERT_FALSE(refused) << c.line;
        const Diagnostic& problem = refused.problem();
        EXPECT_EQ(problem.file, "drive0-defects.txt") << c.line;
        EXPECT_EQ(problem.line, 3u) << c.line;
        EXPECT_NE(problem.text().find(c.problem), std::string::npos) << c.line << " gave: " << problem.text();
    }
}

}  // namespace
}  // namespace korvel::pc
