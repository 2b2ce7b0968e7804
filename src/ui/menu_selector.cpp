#include "ui/menu_selector.h"

#include "core/program.h"

namespace korvel {

void drawMenu(Program&) {}  // TODO: not built yet

void drawMenuItems(Program&, std::uint8_t, std::uint8_t) {}  // TODO: not built yet

void runSelector(Program&) {}  // TODO: not built yet

void saveCursor(Program&) {}  // TODO: not built yet

void restoreCursor(Program&) {}  // TODO: not built yet

EntryKey readFirstEntryKey(Program&) { return {}; }  // TODO: not built yet

}  // namespace korvel
