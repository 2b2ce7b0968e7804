// A colour machine with the screen state and colours that start-up leaves, and helpers to place
// the cursor and to fill page 0 before an operation writes over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/program.h"
#include "support/test_machine.h"
#include "ui/direct_video.h"
#include "ui/screen_output.h"

namespace korvel {

// Attributes that differ from each other, so that a wrong choice shows.
inline constexpr ColourScheme TEST_COLOURS{.normalText = 0x71, .label = 0x01, .highlight = 0x47,
                                           .menuBox = 0x17, .blank = 0x70, .helpWindow = 0x10,
                                           .helpText = 0x1E, .helpBorder = 0x27};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        ScreenState& screen = p.ui.screen;
        screen.adapterKind = AdapterKind::COLOUR;
        screen.videoSegment = machine.video().segment();
        screen.statusPort = machine.video().statusPort();
        screen.modeSelectPort = machine.video().modeSelectPort();
        p.ui.colours = TEST_COLOURS;
    }

    void place(std::uint8_t row, std::uint8_t column) {
        p.ui.screen.cursorRow = row;
        p.ui.screen.cursorColumn = column;
        setCursor(p);
    }

    void fillPage(std::uint8_t character, std::uint8_t attribute) {
        for (std::uint16_t offset = 0; offset < PAGE_BYTES; offset += 2) {
            p.platform.video.storeWord(p.ui.screen.videoSegment, offset,
                                 static_cast<std::uint16_t>(character | attribute << 8));
        }
    }

    std::string row(unsigned r) const { return machine.text(r, 0, 80); }

    TestMachine machine;
    Program p{machine.platform()};
};

}  // namespace korvel
