#include "engine/track_operations.h"

#include <algorithm>
#include <span>

#include "drive/format_sector_table.h"
#include "engine/error_track_list.h"
#include "engine/status_fields.h"

namespace korvel {

namespace {

// The interleave byte of the format call; only XT-type controllers read it.
constexpr std::uint8_t FORMAT_CALL_INTERLEAVE = 3;

// Sectors of one whole-track transfer or verify: as many as a format lays down, so that a value
// brought by a file or a command never overruns the TrackBuffer (and 0 never asks the BIOS for
// 256 sectors).
std::uint8_t trackSectorCount(const DriveRecords& drive) { return drive.parameters.sectorsPerTrackInUse(); }

std::span<std::uint8_t> trackData(TrackBuffer& buffer, std::uint8_t sectors) {
    return std::span(buffer).first(sectors * SECTOR_BYTES);
}

DiskAddress trackAddress(std::uint16_t cylinder, std::uint8_t head) {
    return DiskAddress::of(cylinder, head, 1);
}

bool formatsFailingTrack(TestKind kind) { return runKind(kind).destructive; }

bool verifies(TestKind kind) { return runKind(kind).trackTest == TrackTest::VERIFY; }

// Reads the track into `buffer` and writes it back: 0 when it passes, otherwise the failing
// surface-error status. Here, where it is inlined in testTrack: a track's read has one call fewer
// to return through (measured: 1.4% of a dt).
std::uint8_t readWriteTrack(DriveContext& d, TrackBuffer& buffer, std::uint16_t cylinder, std::uint8_t head) {
    const std::uint8_t sectors = trackSectorCount(d.drive);
    const DiskAddress at = trackAddress(cylinder, head);
    const std::uint8_t readStatus = d.disk.readSectors(d.drive.biosDrive, at, sectors, trackData(buffer, sectors));
    if (isSurfaceError(readStatus)) return readStatus;
    // A read that failed otherwise (time-out, controller failure) left the buffer without the
    // track's data: the track counts as good and is not written back, so no data is lost.
    if (readStatus != disk_status::OK) return disk_status::OK;
    const std::uint8_t writeStatus = d.disk.writeBackSectors(d.drive.biosDrive, at, sectors, trackData(buffer, sectors));
    return isSurfaceError(writeStatus) ? writeStatus : disk_status::OK;
}

}  // namespace

bool isSurfaceError(std::uint8_t status) {
    switch (status) {
        case disk_status::ADDRESS_MARK_NOT_FOUND:
        case disk_status::RECORD_NOT_FOUND:
        case disk_status::BAD_SECTOR:
        case disk_status::BAD_TRACK:
        case disk_status::UNCORRECTABLE_ECC:
        case disk_status::CORRECTED_ECC:
        case disk_status::SEEK_FAILED:
        case disk_status::UNDEFINED_ERROR:
            return true;
        default:
            return false;
    }
}

std::uint8_t formatTrack(DriveContext& d, std::uint16_t cylinder, std::uint8_t head, const FormatSectorTable& table) {
    return d.disk.formatTrack(d.drive.biosDrive, trackAddress(cylinder, head), FORMAT_CALL_INTERLEAVE, table.bytes);
}

void markTrackBad(DriveContext& d, std::uint16_t cylinder, std::uint8_t head) {
    // The status of a marking format is not examined.
    formatTrack(d, cylinder, head, allBadSectorTable(d.drive.parameters));
}

std::uint8_t verifyTrack(DriveContext& d, std::uint16_t cylinder, std::uint8_t head) {
    return d.disk.verifySectors(d.drive.biosDrive, trackAddress(cylinder, head), trackSectorCount(d.drive));
}

bool testTrack(Program& p, TestKind kind, RunPhase phase, std::uint16_t verifyPass,
               std::uint16_t cylinder, std::uint8_t head) {
    const bool listed = findListedTrack(p.engine.errorTrackList, cylinder, head);
    if (phase != RunPhase::PHASE_TEST) {
        if (listed) markTrackBad(p, cylinder, head);
        return false;
    }
    if (listed) {
        // A listed track is formatted bad in the first pass of the destructive kinds and is
        // never tested.
        if (formatsFailingTrack(kind) && verifyPass == 0) markTrackBad(p, cylinder, head);
        return false;
    }
    std::uint8_t status = disk_status::OK;
    if (verifies(kind)) {
        status = verifyTrack(p, cylinder, head);
        if (!isSurfaceError(status)) return false;
    } else {
        status = readWriteTrack(p, p.engine.trackBuffer, cylinder, head);
        if (status == disk_status::OK) return false;
    }
    p.engine.run.lastStatus = status;
    showErrorCode(p, status);
    if (formatsFailingTrack(kind)) markTrackBad(p, cylinder, head);
    return appendErrorTrack(p.engine, cylinder, head);
}

}  // namespace korvel
