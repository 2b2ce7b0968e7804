/*
 * Lays one interleaved format on each track in CHS order through setTrack, so a track already in
 * that state causes no trackChanged call.
 */
#include "platform/pc/disk_image.h"

namespace korvel::pc {

void formatAtFactory(DiskImage& image, unsigned interleave) {
    const DiskGeometry& geometry = image.geometry();
    for (unsigned cylinder = 0; cylinder < geometry.cylinders; ++cylinder) {
        for (unsigned head = 0; head < geometry.heads; ++head) {
            image.setTrack(*trackIndex(geometry, cylinder, head),
                           TrackFormat::interleaved(cylinder, head, geometry.sectorsPerTrack, interleave));
        }
    }
}

}  // namespace korvel::pc
