// A help file that reaches up into the main menu.
#include "core/main_menu.h"
