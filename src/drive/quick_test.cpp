#include "drive/quick_test.h"

namespace korvel {

void toggleQuickTest(Program&) {}  // TODO: not built yet

}  // namespace korvel
