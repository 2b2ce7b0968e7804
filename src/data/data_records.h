// The shared records that the bad-track list, the data files and the drive logs owns.
#pragma once

namespace korvel {

struct DataRecords {};

}  // namespace korvel
