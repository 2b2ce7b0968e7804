// Every service the program calls, handed to it at start-up.
#pragma once

#include "platform/cmos.h"
#include "platform/dos.h"
#include "platform/fixed_disk.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/program_segment.h"
#include "platform/video.h"

namespace korvel {

struct Platform {
    FixedDiskService& disk;
    MemoryService& memory;
    CmosService& cmos;
    VideoService& video;
    KeyboardService& keyboard;
    DosService& dos;
    ProgramSegmentService& programSegment;
};

}  // namespace korvel
