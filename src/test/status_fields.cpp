#include "test/status_fields.h"

namespace korvel {

void showErrorCode(Program&, std::uint8_t) {}                            // TODO: not built yet
void showErrorCodeLine(Program&, std::uint8_t) {}                        // TODO: not built yet
void showRunParameters(Program&) {}                                      // TODO: not built yet
void showFormatPass(Program&, std::uint16_t) {}                          // TODO: not built yet
void showVerifyPass(Program&, std::uint16_t) {}                          // TODO: not built yet
void showFormattingNotice(Program&) {}                                   // TODO: not built yet
void showLocation(Program&, std::uint16_t, std::uint8_t, RunPhase) {}    // TODO: not built yet

}  // namespace korvel
