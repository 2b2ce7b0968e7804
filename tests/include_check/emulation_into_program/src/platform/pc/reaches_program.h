// An emulation file that reaches into the program's data area.
#include "core/program.h"
