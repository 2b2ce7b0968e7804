// A ui file that reaches the main menu by an angle-bracket include.
#include <core/main_menu.h>
