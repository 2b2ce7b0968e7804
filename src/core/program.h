// The program's one data area: every shared record, built once at start-up and handed by
// reference to every operation, with the platform services it calls.
#pragma once

#include "commands/command_records.h"
#include "core/core_records.h"
#include "data/data_records.h"
#include "drive/drive_records.h"
#include "help/help_records.h"
#include "platform/platform.h"
#include "engine/engine_records.h"
#include "ui/ui_records.h"

namespace korvel {

struct Program {
    explicit Program(Platform& platform) : platform(platform) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Platform& platform;
    CoreRecords core;
    UiRecords ui;
    DriveRecords drive;
    EngineRecords engine;
    DataRecords data;
    CommandRecords commands;
    HelpRecords help;
};

}  // namespace korvel
