// The paged help window over the right half of the screen.
#pragma once

#include <cstdint>

namespace korvel {

struct HelpContext;

// Offered every key the menus read (the character; 00h for an extended key). Answers whether it
// was H or h; such a key is used up, and while help is available the help window is shown and the
// cursor put back to (cursorRow, cursorColumn).
bool helpKeyHook(HelpContext& h, std::uint8_t key);
// helpKeyHook as the help key of a selector's keys whose owner is a help context.
template <typename Owner>
bool helpKey(Owner& owner, std::uint8_t key) {
    return helpKeyHook(owner, key);
}

// Shows the help for the highlighted item of the menu now running until Escape, then restores the
// screen.
void showHelp(HelpContext& h);

// Draws the window's interior, its title and one page from the page top; sets the next line.
void showHelpPage(HelpContext& h);

}  // namespace korvel
