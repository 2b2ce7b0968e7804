// A ui file that includes the data area and a platform interface, which every program folder may.
#include "core/program.h"
#include "drive/drive_records.h"
#include "platform/video.h"
