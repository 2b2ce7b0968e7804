#include "test/duration_estimate.h"

namespace korvel {

DurationEstimate computeDurationEstimate(Program&, TestKind) {
    return {};  // TODO: not built yet
}

void estimateDuration(Program&, TestKind) {}  // TODO: not built yet

}  // namespace korvel
