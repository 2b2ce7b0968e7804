// The data area with an operations header added: every folder that reads it reaches the menu.
#pragma once
#include "core/core_records.h"
#include "core/main_menu.h"
struct Program {
    CoreRecords core;
};
