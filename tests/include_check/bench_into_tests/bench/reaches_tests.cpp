// A benchmark that reaches into the tests' fixtures by a relative path.
#include "../tests/support/machine_rig.h"
