// Copying a stretch of one file into another as cheaply as the file system allows: blocks shared
// (a reflink, no data moved) where it can, else copied in the kernel, else read and written; only
// the stretches that hold data are copied, so a sparse image stays sparse.
#pragma once

#include <cstdint>

#include "platform/outcome.h"

namespace korvel::tools {

// Copies `length` bytes at `fromOffset` of `from` to `toOffset` of `to`, which is already at
// least toOffset + length long and reads as zeros there. A failure's problem is the host's reason.
Outcome<Done> copyFileRange(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::uint64_t length);

}  // namespace korvel::tools
