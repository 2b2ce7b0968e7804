// The workspace the fault suites start each operation from, in a directory `at`:
//   m/          a machine of one drive of `cylinders` x `heads`, its data a pattern, formatted at
//               interleave 3 (drive B: is m/b, holding ARCHV.BTK of one record)
//   c/          drive C:, holding the drive log LOG0.BTK and KEEP.BTK, KEEP.DPR and KEEP.ELG, each
//               with a list, an identification or a parameter of its own
//   disk.img    a raw image of the drive's size, another pattern, to import
//   out.img, map.svg  old files to export and draw over
// Empty when made, else what failed.
#pragma once

#include <string>

namespace korvel {

std::string makeFaultWorkspace(const std::string& at, unsigned cylinders, unsigned heads);

}  // namespace korvel
