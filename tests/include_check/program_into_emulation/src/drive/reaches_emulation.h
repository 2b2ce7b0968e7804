// A program file that reaches into the emulation.
#include "platform/pc/machine.h"
