// Named as records, it declares an operation of drive.
#pragma once
#include "core/program.h"
void runParameterScreen(Program& p);
