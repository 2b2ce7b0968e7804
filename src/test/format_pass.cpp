#include "test/format_pass.h"

namespace korvel {

void saveRetrySettings(Program&) {}     // TODO: not built yet
void restoreRetrySettings(Program&) {}  // TODO: not built yet

std::uint8_t runFormatPass(Program&, std::uint16_t, std::uint16_t) {
    return 0;  // TODO: not built yet
}

}  // namespace korvel
