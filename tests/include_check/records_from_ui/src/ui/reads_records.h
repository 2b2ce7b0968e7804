// A ui file that includes another folder's records and a platform interface, which every program
// folder may.
#include "drive/drive_records.h"
#include "platform/video.h"
