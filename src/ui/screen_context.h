// What screen output, the menu selector and keyboard entry work with: their own records and the
// video, keyboard and DOS services. The program's data area is one of these, extended by every
// layer above, and hands itself down as this.
#pragma once

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "ui/ui_records.h"

namespace korvel {

struct ScreenContext {
    ScreenContext(VideoService& video, KeyboardService& keyboard, DosService& dos)
        : video(video), keyboard(keyboard), dos(dos) {}
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    UiRecords ui;
    VideoService& video;
    KeyboardService& keyboard;
    DosService& dos;
};

}  // namespace korvel
