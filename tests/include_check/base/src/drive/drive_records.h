// Records over a platform interface's types.
#pragma once
#include "platform/fixed_disk.h"
struct DriveRecords {
    DiskAddress park{};
};
