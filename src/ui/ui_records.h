// The shared records that screen output, the menu selector and keyboard entry owns.
#pragma once

namespace korvel {

struct UiRecords {};

}  // namespace korvel
