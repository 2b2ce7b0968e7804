// A colour machine with the screen state and colours that start-up leaves, and helpers to place
// the cursor and to fill page 0 before an operation writes over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/program.h"
#include "core/startup.h"
#include "support/test_colours.h"
#include "support/test_machine.h"
#include "ui/direct_video.h"
#include "ui/screen_output.h"

namespace korvel {

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        chooseDisplay(p);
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
