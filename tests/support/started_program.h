// A program brought to the state start-up leaves it in, without the title screen and the main
// menu: the display set from the emulated adapter, the drive tables and drive 0's parameters
// loaded, the bad-track list empty. For tests that run one screen or one run on their own.
#pragma once

#include "core/program.h"
#include "platform/pc/video_adapter.h"

namespace korvel {

void prepareProgram(Program& p, const pc::VideoAdapter& video, const ColourScheme& colours);

}  // namespace korvel
