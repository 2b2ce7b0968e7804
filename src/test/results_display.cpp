#include "test/results_display.h"

namespace korvel {

void showResults(Program&) {}  // TODO: not built yet

}  // namespace korvel
