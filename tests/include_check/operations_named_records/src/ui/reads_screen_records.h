// A ui file that reaches drive through a header named as records.
#include "drive/screen_records.h"
