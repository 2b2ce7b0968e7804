// A drive's data copied from one image driver into another: what import and export are.
#pragma once

#include "platform/outcome.h"
#include "platform/pc/image_driver.h"

namespace korvel::tools {

// Copies all of `from` into `to`, a new container of the same size that reads as zeros
// throughout: the stretches known or found to be zeros are not written. Between two flat
// containers the file system copies (or shares) the blocks itself. A failure's problem names the
// file.
Outcome<Done> copyImage(pc::ImageDriver& from, pc::ImageDriver& to);

}  // namespace korvel::tools
