#include "test/perform_test.h"

namespace korvel {

void performTest(Program&) {}  // TODO: not built yet

}  // namespace korvel
