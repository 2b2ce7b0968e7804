// The shared records that the help viewer owns.
#pragma once

namespace korvel {

struct HelpRecords {};

}  // namespace korvel
