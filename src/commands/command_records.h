// The shared records that command-file mode owns.
#pragma once

namespace korvel {

struct CommandRecords {};

}  // namespace korvel
