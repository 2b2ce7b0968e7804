#include "data/data_files.h"

namespace korvel {

FileResult loadDataFile(Program& p, FileKind kind) {
    (void)p, (void)kind;  // TODO: not built yet
    return FileResult::FAILED;
}

FileResult saveDataFile(Program& p, FileKind kind) {
    (void)p, (void)kind;  // TODO: not built yet
    return FileResult::FAILED;
}

}  // namespace korvel
