// The help text that ships with the program: its format, and every section and anchor that the
// screens ask for.
#include <gtest/gtest.h>

#include <string>

#include "help/help_fixture.h"
#include "help/help_loader.h"
#include "help/shipped_help.h"

namespace korvel {
namespace {


TEST(ShippedHelp, EveryLineEndsWithCarriageReturnLineFeedAndFitsTheWindow) {
    const std::string help = shippedHelp();
    ASSERT_FALSE(help.empty());
    EXPECT_LE(help.size(), HELP_TEXT_MAX);
    EXPECT_EQ(help.find('\xFF'), std::string::npos);
    std::size_t start = 0;
    unsigned lineNumber = 1;
    while (start < help.size()) {
        const std::size_t end = help.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "line " << lineNumber << " has no CR LF";
        const std::string line = help.substr(start, end - start);
        EXPECT_LE(line.size(), 39u) << "line " << lineNumber << ": " << line;
        EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << "line " << lineNumber;
        start = end + 2;
        ++lineNumber;
    }
}

TEST(ShippedHelp, DefinesEverySectionAndAnchorTheScreensAskFor) {
    auto machine = machineWithHelp(shippedHelp());
    auto program = std::make_unique<Program>(machine->platform());
    loadHelpText(*program);
    indexHelpAnchors(*program);
    const HelpDocument& document = program->help.document;
    ASSERT_TRUE(document.helpAvailable);
    ASSERT_GE(document.sectionCount, 8);
    // Anchors per section: main menu, parameters, bad tracks, load, save, perform test, results,
    // park heads.
    const unsigned anchorsOf[] = {8, 14, 3, 4, 4, 5, 1, 1};
    for (unsigned section = 0; section < 8; ++section) {
        EXPECT_GT(document.sections[section].lineCount, 0) << "section " << section;
        for (unsigned number = 1; number <= anchorsOf[section]; ++number) {
            const HelpAnchor& anchor = document.anchors[section][number - 1];
            ASSERT_NE(anchor.line, 0) << "section " << section << " anchor " << number;
            // The menus' items are F-keys: the help of item n names Fn first.
            if (section <= 5) {
                const std::string key = "F" + std::to_string(number) + " ";
                const auto first = std::string_view(reinterpret_cast<const char*>(&document.text[anchor.position]),
                                                    key.size());
                EXPECT_EQ(first, key) << "section " << section << " anchor " << number;
            }
        }
    }
}

}  // namespace
}  // namespace korvel
