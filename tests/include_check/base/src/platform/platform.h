// The services the program calls.
#pragma once
#include "platform/fixed_disk.h"
#include "platform/video.h"
struct Platform {
    FixedDiskService& disk;
    VideoService& video;
};
