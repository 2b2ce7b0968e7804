// An operation of ui over the data area.
#pragma once
#include "core/program.h"
void printString(Program& p, const char* text);
