// The emulation behind the interfaces.
#pragma once
#include "platform/platform.h"
class Machine {
public:
    Platform& platform();
};
