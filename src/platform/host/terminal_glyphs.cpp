// Code page 437 to Unicode, with the glyphs of the control characters (01h-1Fh, 7Fh) that the
// PC's character generator draws.
#include "platform/host/terminal_glyphs.h"

#include <array>
#include <string_view>

namespace korvel::host {

namespace {

constexpr std::array<char32_t, 256> CP437_GLYPHS = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// 80h to FFh in ASCII, then 00h to 1Fh; 7Fh (a house) is '^'.
constexpr std::string_view CP437_ASCII_HIGH =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"  // 80h-AFh
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"  // B0h-DFh
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                 // E0h-FFh
constexpr std::string_view CP437_ASCII_CONTROL = " oo****oooo**d*o><|!PS_|^v><L-^v";  // 00h-1Fh
static_assert(CP437_ASCII_HIGH.size() == 128 && CP437_ASCII_CONTROL.size() == 32);

}  // namespace

char cp437Ascii(std::uint8_t character) {
    if (character < 0x20) return CP437_ASCII_CONTROL[character];
    if (character == 0x7F) return '^';
    if (character < 0x80) return static_cast<char>(character);
    return CP437_ASCII_HIGH[character - 0x80];
}

std::optional<char> cp437LineDrawing(std::uint8_t character) {
    switch (character) {
        case 0xC4: case 0xCD: return 'q';                         // horizontal
        case 0xB3: case 0xBA: return 'x';                         // vertical
        case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';   // upper left
        case 0xBF: case 0xBB: case 0xB8: case 0xB7: return 'k';   // upper right
        case 0xC0: case 0xC8: case 0xD4: case 0xD3: return 'm';   // lower left
        case 0xD9: case 0xBC: case 0xBE: case 0xBD: return 'j';   // lower right
        case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';   // tee pointing right
        case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';   // tee pointing left
        case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';   // tee pointing down
        case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';   // tee pointing up
        case 0xC5: case 0xCE: case 0xD8: case 0xD7: return 'n';   // cross
        case 0xB0: case 0xB1: case 0xB2: return 'a';              // shading: the checker board
        case 0xDB: return '0';                                    // full block
        case 0x04: return '`';                                    // diamond
        case 0xF8: return 'f';                                    // degree
        case 0xF1: return 'g';                                    // plus or minus
        case 0xF9: case 0xFA: case 0x07: return '~';              // bullet
        case 0xF3: return 'y';                                    // less than or equal
        case 0xF2: return 'z';                                    // greater than or equal
        case 0xE3: return '{';                                    // pi
        case 0x9C: return '}';                                    // pound sign
        case 0x18: case 0x1E: return '-';                         // up arrow
        case 0x19: case 0x1F: return '.';                         // down arrow
        case 0x1A: case 0x10: return '+';                         // right arrow
        case 0x1B: case 0x11: return ',';                         // left arrow
        default: return std::nullopt;
    }
}

char32_t cp437Glyph(std::uint8_t character) { return CP437_GLYPHS[character]; }

std::optional<std::uint8_t> cp437Character(char32_t glyph) {
    // From 20h up, so that the blank is 20h rather than 00h.
    for (unsigned character = 0x20; character < 0x120; ++character) {
        if (CP437_GLYPHS[character & 0xFF] == glyph) return static_cast<std::uint8_t>(character & 0xFF);
    }
    return std::nullopt;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

}  // namespace korvel::host
