// Records that reach the emulation.
#pragma once
#include "platform/pc/machine.h"
struct DriveRecords {
    Machine* machine = nullptr;
};
