// The quick-test switch (Alt-T): one format and one verify per format while it is on.
#pragma once

#include "drive/drive_records.h"

namespace korvel {

// Switches the quick test over; the screens that show the two counts show them again themselves.
void toggleQuickTest(DriveRecords& drive);

}  // namespace korvel
