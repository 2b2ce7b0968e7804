// The one check of a text on a screen: the characters at a row and column, and the attribute of
// each of their cells. A screen is anything with text(row, column, length) and attribute(row,
// column): the test machine, a rig, a screen record of the built program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// Whether the blanks of the text must be in the attribute too, or may be cells the screen left
// alone between the fields the text spans.
enum class Blanks : std::uint8_t { IN_ATTRIBUTE, ANY_ATTRIBUTE };

template <typename Screen>
void expectText(const Screen& screen, unsigned row, unsigned column, std::string_view text, std::uint8_t attribute,
                Blanks blanks = Blanks::IN_ATTRIBUTE) {
    EXPECT_EQ(screen.text(row, column, static_cast<unsigned>(text.size())), std::string(text))
        << "row " << row << ", column " << column;
    for (unsigned at = column; at < column + text.size(); ++at) {
        if (blanks == Blanks::ANY_ATTRIBUTE && text[at - column] == ' ') continue;
        EXPECT_EQ(screen.attribute(row, at), attribute) << "row " << row << ", column " << at;
    }
}

}  // namespace korvel
