// The menu selector reaching up into a screen it serves.
#include "drive/parameter_screen.h"
