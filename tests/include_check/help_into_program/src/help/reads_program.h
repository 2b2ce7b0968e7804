// A help file that reaches the whole data area through a records header of its own.
#pragma once
#include "help/help_area.h"
