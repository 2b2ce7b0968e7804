// A ui file that reads the whole data area instead of its context.
#pragma once
#include "core/program.h"
