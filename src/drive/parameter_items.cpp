#include "drive/parameter_items.h"

namespace korvel {

void toggleParameterItem(Program&, std::uint8_t) {}  // TODO: not built yet

bool applyParameterValue(Program&, std::uint8_t, std::uint16_t) { return false; }  // TODO: not built yet

}  // namespace korvel
