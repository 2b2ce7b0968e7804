// A tool that reaches into a screen of the program.
#include "drive/parameter_screen.h"
