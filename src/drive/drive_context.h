// What the drive layer works with: the drive records, the fixed-disk service its seeks, resets and
// initialisations call, and memory, where its parameter tables and vectors 41h and 46h live. The
// program's data area is one of these and hands itself down as this.
#pragma once

#include "drive/drive_records.h"
#include "platform/fixed_disk.h"
#include "platform/memory.h"

namespace korvel {

struct DriveContext {
    DriveContext(FixedDiskService& disk, MemoryService& memory) : disk(disk), memory(memory) {}
    DriveContext(const DriveContext&) = delete;
    DriveContext& operator=(const DriveContext&) = delete;

    DriveRecords drive;
    FixedDiskService& disk;
    MemoryService& memory;
};

}  // namespace korvel
