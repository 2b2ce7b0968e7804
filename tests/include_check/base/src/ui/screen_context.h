// The ui's context: the platform interface it works through.
#pragma once
#include "platform/video.h"
struct ScreenContext {
    VideoService& video;
};
