// The shared records that the drive parameters, the parameter tables and the parameter screen owns.
#pragma once

namespace korvel {

struct DriveRecords {};

}  // namespace korvel
