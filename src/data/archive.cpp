#include "data/archive.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/file_services.h"
#include "ui/screen_output.h"
#include "ui/key_codes.h"
#include "ui/menu_selector.h"

namespace korvel {

namespace {

constexpr std::string_view ARCHIVE_PATH = "B:ARCHV.BTK";
constexpr std::uint8_t DRIVE_B = 1;  // interrupt 25h numbering, 0 = A:
constexpr std::uint8_t DRIVE_B_FREE_SPACE = 2;  // function 36h numbering, 1 = A:
constexpr std::uint8_t MESSAGE_ROW_ARCHIVE = 20;
constexpr std::uint8_t MESSAGE_COLUMN_ARCHIVE = 15;

// Shows the message with the continue-or-exit line below; true when the user pressed Escape.
bool askGiveUp(Program& p, std::string_view message) {
    printAt(p, MESSAGE_ROW_ARCHIVE, MESSAGE_COLUMN_ARCHIVE, message);
    printAt(p, MESSAGE_ROW_ARCHIVE + 1, MESSAGE_COLUMN_ARCHIVE,
            "PRESS ANY KEY TO CONTINUE OR ESC TO EXIT$");
    return p.platform.keyboard.readKey().character == keys::ESCAPE;
}

// Where the record goes: the archive's end as the first try found it, kept for every retry. A try
// whose close failed may still have appended the record (a host whose directory sync failed after
// the rename); the retry then writes it over itself instead of adding it twice.
using RecordPlace = std::optional<std::uint32_t>;

// Writes one record at the end of the open archive, or where an earlier try put it. A record that
// does not fit is not left there in part, so that the archive holds whole records only.
bool appendRecord(Program& p, std::uint16_t handle, RecordPlace& place) {
    const DosService::SeekResult end = p.platform.dos.seekFile(handle, SeekMethod::FROM_END, 0);
    bool whole = false;
    if (!end.result.failed()) {
        if (!place) place = end.position;
        // An archive that has become shorter since takes the record at its end.
        const std::uint32_t at = std::min(*place, end.position);
        whole = writeBlock(p.platform.dos, handle, at, p.data.badTrackImage.bytes) == WRITE_COMPLETE;
    }
    // The record is there only once the close has made it lasting.
    const bool closed = !p.platform.dos.closeFile(handle).failed();
    return whole && closed;
}

enum class Outcome : std::uint8_t { DONE, DRIVE_ERROR };

// Creates the archive with its first record; any key retries the creation, Escape gives up.
Outcome createArchive(Program& p, RecordPlace& place) {
    for (;;) {
        const DosResult created = p.platform.dos.createFile(ARCHIVE_PATH, dos_attribute::NORMAL);
        if (!created.failed()) {
            return appendRecord(p, created.ax, place) ? Outcome::DONE : Outcome::DRIVE_ERROR;
        }
        if (askGiveUp(p, "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.$")) return Outcome::DONE;
    }
}

// Probes drive B: and appends the image; DRIVE_ERROR when the drive or the file fails.
Outcome tryAppend(Program& p, RecordPlace& place) {
    if (!p.platform.dos.absoluteDiskRead(DRIVE_B, 1, 0, p.data.probeBuffer)) return Outcome::DRIVE_ERROR;
    const DosResult opened = p.platform.dos.openFile(ARCHIVE_PATH, dos_access::READ_WRITE);
    if (!opened.failed()) return appendRecord(p, opened.ax, place) ? Outcome::DONE : Outcome::DRIVE_ERROR;
    if (opened.errorCode() == dos_error::FILE_NOT_FOUND) return createArchive(p, place);
    return Outcome::DRIVE_ERROR;
}

}  // namespace

void appendArchive(Program& p) {
    saveCursor(p);
    if (checkFreeSpace(p, DRIVE_B_FREE_SPACE, BadTrackImage::BYTES, MESSAGE_ROW_ARCHIVE,
                       MESSAGE_COLUMN_ARCHIVE)) {
        const auto identification = p.data.badTrackImage.identification();
        identification[DriveIdentification::END] = '\r';
        identification[DriveIdentification::END + 1] = '\n';
        // Any key probes drive B: again, Escape gives up.
        RecordPlace place;
        while (tryAppend(p, place) == Outcome::DRIVE_ERROR) {
            if (askGiveUp(p, "ERROR WRITING TO DRIVE B.  CHECK DRIVE.$")) break;
        }
    }
    clearRowFrom(p, MESSAGE_ROW_ARCHIVE, MESSAGE_COLUMN_ARCHIVE);
    clearRowFrom(p, MESSAGE_ROW_ARCHIVE + 1, MESSAGE_COLUMN_ARCHIVE);
    restoreCursor(p);
}

}  // namespace korvel
