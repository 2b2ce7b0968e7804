// Copying a stretch of one file into another as cheaply as the file system allows: blocks shared
// (a reflink, no data moved) where it can, else copied in the kernel, else read and written; only
// the stretches that hold data are copied, so a sparse image stays sparse.
#pragma once

#include <cstdint>
#include <string>

namespace korvel::tools {

// Copies `length` bytes at `fromOffset` of `from` to `toOffset` of `to`, which is already at
// least toOffset + length long and reads as zeros there. On a failure returns false with the
// host's reason in `problem`.
bool copyFileRange(int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset, std::uint64_t length,
                   std::string& problem);

}  // namespace korvel::tools
