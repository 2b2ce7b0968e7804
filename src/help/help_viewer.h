// The paged help window over the right half of the screen.
#pragma once

#include <cstdint>

namespace korvel {

struct Program;

// Offered every key the menus read (the character; 00h for an extended key). Answers whether it
// was H or h; such a key is used up, and while help is available the help window is shown and the
// cursor put back to (cursorRow, cursorColumn).
bool helpKeyHook(Program& p, std::uint8_t key);

// Shows the help for the highlighted item of the menu now running until Escape, then restores the
// screen.
void showHelp(Program& p);

// Draws the window's interior, its title and one page from the page top; sets the next line.
void showHelpPage(Program& p);

}  // namespace korvel
