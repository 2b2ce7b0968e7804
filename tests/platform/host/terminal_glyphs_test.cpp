// Code page 437 glyphs and the attribute styles the terminal shows.
#include "platform/host/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "platform/host/terminal_attributes.h"

namespace korvel::host {
namespace {

// Checks how PC character and attribute bytes are turned into what a terminal can show. The first
// four tests take the character side: from a byte to its Unicode glyph and back, from a glyph to
// UTF-8, and from a byte to the seven-bit and line-drawing forms. The last two give styleOf an
// attribute byte and an adapter kind, since the same byte means colours on one adapter and
// underline or reverse on the other. The functions are called directly, with no terminal, and the
// tests share no state.
TEST(TerminalGlyphs, EveryByteHasItsOwnGlyphAndNulIsABlank) {
    EXPECT_EQ(cp437Glyph(0x00), U' ');
    EXPECT_EQ(cp437Glyph(0x20), U' ');
    std::set<char32_t> seen;
    // The loop starts at 01h because 00h shares the blank with 20h and would fail the uniqueness
    // check. For the same reason the way back from a space must give 20h.
    for (unsigned character = 0x01; character <= 0xFF; ++character) {
        const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(character));
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F) << "byte " << character << " shows a control code";
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << character << " shares its glyph";
        EXPECT_EQ(cp437Character(glyph), character) << "byte " << character;
    }
}

// The test above would still pass if two glyphs were swapped, as long as both directions agreed.
// These fixed pairs tie bytes to particular glyphs.
TEST(TerminalGlyphs, SpotChecksOfControlBoxAndLetterGlyphs) {
    const struct {
        std::uint8_t character;
        char32_t glyph;
    } cases[] = {
        {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0F, U'\u263C'}, {0x10, U'\u25BA'}, {0x18, U'\u2191'},
        {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x7F, U'\u2302'}, {0x41, U'A'},      {0x82, U'\u00E9'},
        {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
        {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xC8, U'\u255A'}, {0xC9, U'\u2554'},
        {0xCD, U'\u2550'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        // The byte is widened to unsigned for the message, because a uint8_t would be streamed as
        // a character and not as a number.
        EXPECT_EQ(static_cast<std::uint32_t>(cp437Glyph(c.character)), static_cast<std::uint32_t>(c.glyph))
            << "byte " << std::hex << unsigned{c.character};
    }
}

// The three glyphs are appended to one string, so earlier content must survive. U+00E9 is binary
// 11 101001: C3h carries the upper bits and A9h the lower six. U+2554 needs three bytes, E2h 95h
// 94h.
TEST(TerminalGlyphs, Utf8OfOneTwoThreeByteGlyphs) {
    std::string out;
    appendUtf8(out, U'A');
    appendUtf8(out, U'\u00E9');
    appendUtf8(out, U'\u2554');
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x95\x94");
}

TEST(TerminalGlyphs, SevenBitFormsArePrintableAndKeepAscii) {
    for (unsigned character = 0; character < 256; ++character) {
        const char shown = cp437Ascii(static_cast<std::uint8_t>(character));
        // The two bounds together allow 20h to 7Eh. A byte of 80h or more fails one of them
        // whether char is signed or not.
        EXPECT_GE(shown, 0x20) << std::hex << character;
        EXPECT_LT(shown, 0x7F) << std::hex << character;
        if (character >= 0x20 && character < 0x7F) {
            EXPECT_EQ(shown, static_cast<char>(character));
        }
        // A glyph of the line-drawing set has a line-drawing form in ASCII too.
        if (const auto line = cp437LineDrawing(static_cast<std::uint8_t>(character)); line && *line >= 'j' && *line <= 'x') {
            // B1h has the line-drawing form 'a', which lies outside the range 'j' to 'x', so its
            // ASCII form may be '#'.
            EXPECT_NE(std::string("-|+").find(shown), std::string::npos) << std::hex << character;
        }
    }
    const struct { std::uint8_t character; char ascii; std::optional<char> line; } cases[] = {
        {0xC4, '-', 'q'}, {0xBA, '|', 'x'}, {0xC9, '+', 'l'}, {0xC5, '+', 'n'}, {0xB1, '#', 'a'},
        {0x87, 'c', std::nullopt}, {0xE1, 'B', std::nullopt}, {0x41, 'A', std::nullopt}, {0x00, ' ', std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp437Ascii(c.character), c.ascii) << std::hex << unsigned{c.character};
        EXPECT_EQ(cp437LineDrawing(c.character), c.line) << std::hex << unsigned{c.character};
    }
}

// The low four bits are the foreground, the next three the background and the top bit blink. IBM
// and ANSI colours have the red and blue bits swapped. In 1Eh the foreground is 14: its low bits
// 110 become 011, which is 3, and intensity adds 8 for 11 and sets bold; background 1 becomes 4.
TEST(TerminalAttributes, ColourOrderAndIntensityAndBlink) {
    using pc::AdapterKind;
    const struct {
        std::uint8_t attribute;
        CellStyle style;
    } cases[] = {
        // foreground, background (ANSI), underline, reverse, bold, blink, hidden
        {0x07, {7, 0, false, false, false, false, false}},
        {0x01, {4, 0, false, false, false, false, false}},   // IBM blue is ANSI 4
        {0x04, {1, 0, false, false, false, false, false}},   // IBM red is ANSI 1
        {0x06, {3, 0, false, false, false, false, false}},   // brown
        {0x71, {4, 7, false, false, false, false, false}},
        {0x1E, {11, 4, false, false, true, false, false}},   // yellow on blue
        {0x42, {2, 1, false, false, false, false, false}},
        {0x35, {5, 6, false, false, false, false, false}},   // magenta on cyan
        {0x8F, {15, 0, false, false, true, true, false}},
        {0xF4, {1, 7, false, false, false, true, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(styleOf(c.attribute, AdapterKind::COLOUR), c.style) << "attribute " << std::hex << unsigned{c.attribute};
    }
}

// Here the colour numbers are just 7, or 15 when bright, and the flags carry the meaning.
// Foreground 1 underlines, 70h reverses, and 02h looks like 07h. 08h stays hidden in spite of its
// intensity bit, with neither bold nor colour 15.
TEST(TerminalAttributes, MonochromeUnderlineReverseIntensityBlink) {
    using pc::AdapterKind;
    const struct {
        std::uint8_t attribute;
        CellStyle style;
    } cases[] = {
        {0x07, {7, 0, false, false, false, false, false}},
        {0x01, {7, 0, true, false, false, false, false}},
        {0x09, {15, 0, true, false, true, false, false}},
        {0x70, {7, 0, false, true, false, false, false}},
        {0xF0, {7, 0, false, true, false, true, false}},
        {0x0F, {15, 0, false, false, true, false, false}},
        {0x87, {7, 0, false, false, false, true, false}},
        {0x00, {7, 0, false, false, false, false, true}},
        {0x08, {7, 0, false, false, false, false, true}},
        {0x02, {7, 0, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(styleOf(c.attribute, AdapterKind::MONOCHROME), c.style)
            << "attribute " << std::hex << unsigned{c.attribute};
    }
}

}  // namespace
}  // namespace korvel::host
