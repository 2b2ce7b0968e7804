// What the help viewer works with: the screen's context and the help records.
#pragma once

#include "help/help_records.h"
#include "ui/screen_context.h"

namespace korvel {

struct HelpContext : ScreenContext {
    using ScreenContext::ScreenContext;

    HelpRecords help;
};

}  // namespace korvel
