// A ui file that includes only records, and through them reaches the emulation.
#include "drive/drive_records.h"
