// The menus of every screen: item tables, rows and columns, titles and prompt lines, and the
// loading of one into the shared MenuDefinition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/ui_records.h"

namespace korvel {

struct ScreenContext;

// Item texts at a fixed stride, each ended by "$", the rest of its stride filled with 00h.
template <std::size_t Stride, std::size_t Count>
struct ItemTable {
    std::array<char, Stride * Count> bytes{};

    explicit constexpr ItemTable(const std::array<std::string_view, Count>& texts) {
        for (std::size_t i = 0; i < Count; ++i) {
            if (texts[i].size() >= Stride) throw "an item text does not fit its stride";
            for (std::size_t j = 0; j < texts[i].size(); ++j) bytes[i * Stride + j] = texts[i][j];
            bytes[i * Stride + texts[i].size()] = '$';
        }
    }
    constexpr std::string_view view() const { return {bytes.data(), bytes.size()}; }
};

struct MenuLayout {
    std::string_view itemTable;  // fixed-stride "$"-ended texts
    std::uint16_t itemStride = 0;
    std::uint8_t lastItem = 0;
    std::uint8_t firstRow = 0;
    std::uint8_t itemColumn = 0;
    std::uint8_t selectLimit = 0;
    bool isMainMenu = false;
    std::string_view title;  // written by the screen itself; empty where the screen has its own
    std::uint8_t titleRow = 0;
    std::uint8_t titleColumn = 0;
    std::string_view prompt;  // on row 24; begins with the arrow glyphs 18h 19h
    std::uint8_t promptColumn = 0;
    std::uint8_t helpSection = 0;
    std::uint8_t boxExtraWidth = 0;
    SideLabels sideLabels;
};

inline constexpr std::uint8_t PROMPT_ROW = 24;

extern const MenuLayout MAIN_MENU;
extern const MenuLayout BAD_TRACK_MENU;
extern const MenuLayout LOAD_MENU;
extern const MenuLayout SAVE_MENU;
extern const MenuLayout RESULTS_MENU;  // no items: only ESC and H act

// Sets every field of the MenuDefinition from the layout except currentItem, and cursorColumn to
// the item column, as a screen does before drawMenu and runSelector.
void setMenu(ScreenContext& s, const MenuLayout& layout);
// The layout's title and its prompt line, in normalText.
void printMenuTitle(ScreenContext& s, const MenuLayout& layout);
void printMenuPrompt(ScreenContext& s, const MenuLayout& layout);

}  // namespace korvel
