// The shared records that start-up and the main menu owns.
#pragma once

namespace korvel {

struct CoreRecords {};

}  // namespace korvel
