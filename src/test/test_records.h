// The shared records that the format and surface-test engine owns.
#pragma once

namespace korvel {

struct TestRecords {};

}  // namespace korvel
