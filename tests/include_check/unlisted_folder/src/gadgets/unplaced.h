// A folder that ARCHITECTURE.md does not place.
#include "ui/screen_output.h"
