// The data area: records only.
#pragma once
#include "core/core_records.h"
#include "drive/drive_records.h"
#include "platform/platform.h"
struct Program {
    explicit Program(Platform& platform) : platform(platform) {}
    // Held by reference, so the Platform passed in must outlive the Program.
    Platform& platform;
    CoreRecords core;
    DriveRecords drive;
};
