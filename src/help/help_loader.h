// Reading the help file at start-up and building its section and anchor tables.
#pragma once

namespace korvel {

struct HelpContext;

// Reads the first 40000 bytes of "hlpa.txt" and builds the section table; sets helpAvailable.
void loadHelpText(HelpContext& h);

// Builds the anchor tables of sections 0 to 7 (only while help is available).
void indexHelpAnchors(HelpContext& h);

}  // namespace korvel
