// Loading and saving the three kinds of data file (.BTK, .DPR, .ELG).
#pragma once

#include "core/program.h"
#include "data/data_records.h"

namespace korvel {

FileResult loadDataFile(Program& p, FileKind kind);
FileResult saveDataFile(Program& p, FileKind kind);

}  // namespace korvel
