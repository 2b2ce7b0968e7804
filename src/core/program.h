// The program's one data area: every shared record, built once at start-up and handed by
// reference to every operation, with the platform services it calls. It is the help viewer's
// context (and so the screen's) and the drive layer's, and hands itself down as those.
#pragma once

#include "commands/command_records.h"
#include "core/core_records.h"
#include "data/data_records.h"
#include "drive/drive_context.h"
#include "help/help_context.h"
#include "platform/platform.h"
#include "engine/engine_records.h"
#include "ui/selector_keys.h"
#include "ui/ui_records.h"

namespace korvel {

struct Program : HelpContext, DriveContext {
    explicit Program(Platform& platform)
        : HelpContext(platform.video, platform.keyboard, platform.dos),
          DriveContext(platform.disk, platform.memory),
          platform(platform) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Platform& platform;
    CoreRecords core;
    EngineRecords engine;
    DataRecords data;
    CommandRecords commands;
};

// The keys of the screens whose handlers take the whole program.
using HotKey = HotKeyOf<Program>;
using SelectorKeys = SelectorKeysOf<Program>;

}  // namespace korvel
