// The archive B:ARCHV.BTK, to which the bad-track image is appended on request.
#pragma once

#include "core/program.h"

namespace korvel {

void appendArchive(Program& p);

}  // namespace korvel
