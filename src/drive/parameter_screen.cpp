#include "drive/parameter_screen.h"

namespace korvel {

void runParameterScreen(Program&) {}  // TODO: not built yet

void showParameterValues(Program&, ParameterRows) {}  // TODO: not built yet

void refreshParameterScreen(Program&, ParameterRows) {}  // TODO: not built yet

}  // namespace korvel
