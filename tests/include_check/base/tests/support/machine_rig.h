// A test fixture over the emulation.
#pragma once
#include "platform/pc/machine.h"
Machine& testMachine();
