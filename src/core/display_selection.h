// The choice of display adapter, its ports and video segment, and the colour scheme.
#pragma once

namespace korvel {

struct Program;
struct UiRecords;

// The monochrome ports, segment and scheme that start-up sets before it chooses.
void setMonochromeDisplay(UiRecords& ui);
// Applies the adapter override and choice from config.txt, asking the BIOS video mode when
// neither decides.
void selectDisplay(Program& p);

}  // namespace korvel
