// Records only, but over the data area.
#pragma once
#include "core/program.h"
struct HelpArea {
    Program* program = nullptr;
};
