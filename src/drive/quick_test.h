// The quick-test switch (Alt-T): one format and one verify per format while it is on.
#pragma once

#include "core/program.h"

namespace korvel {

// Switches the quick test over and shows the new counts where the current screen shows them.
void toggleQuickTest(Program& p);

}  // namespace korvel
