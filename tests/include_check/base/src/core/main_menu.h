// An operation of core.
#pragma once
#include "core/program.h"
void runMainMenu(Program& p);
