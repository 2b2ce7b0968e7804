#include "data/drive_log.h"

#include <algorithm>
#include <array>

#include "data/bad_track_list.h"
#include "data/drive_identification.h"
#include "data/file_services.h"
#include "ui/key_codes.h"
#include "ui/menu_selector.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::array<std::string_view, 2> LOG_NAMES{"LOG0.BTK", "LOG1.BTK"};
constexpr std::uint8_t MESSAGE_COLUMN_LOG = 15;

// The name of the current drive's log, without drive or directory; a drive number above 1 from a
// file or a command counts as drive 1.
std::string_view logName(const Program& p) { return LOG_NAMES[p.drive.parameters.driveIndex()]; }

void setBadTrackFileName(Program& p, std::string_view name) {
    p.data.badTrackFileName.fill(0);
    std::copy(name.begin(), name.end(), p.data.badTrackFileName.begin());
}

// Shows that the log's drive failed and waits for a key: false when the user gives up (Escape),
// else the rows are blanked for another try.
bool tryAgain(Program& p) {
    printAt(p, 12, MESSAGE_COLUMN_LOG, "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.$");
    printAt(p, 24, MESSAGE_COLUMN_LOG, "PRESS ANY KEY TO CONTINUE OR ESC TO EXIT$");
    if (p.platform.keyboard.readKey().character == keys::ESCAPE) return false;
    clearRowFrom(p, 12, MESSAGE_COLUMN_LOG);
    clearRowFrom(p, 24, MESSAGE_COLUMN_LOG);
    return true;
}

// A new log: created and given its identification and an empty list, unless the user gives up.
void createDriveLog(Program& p) {
    for (;;) {
        markScreenDisturbed(p);
        clearScreen(p);
        const DosResult created = p.platform.dos.createFile(logName(p), dos_attribute::NORMAL);
        if (!created.failed()) {
            promptDriveIdentification(p, created.ax, logName(p), ListChoice::START_EMPTY);
            return;
        }
        if (!tryAgain(p)) return;
    }
}

enum class LogRead : std::uint8_t { READ, NONE, FAILED };

// Reads the log into the image: READ, NONE when there is no log to read, FAILED when one may be
// there but could not be opened or read.
LogRead readDriveLog(Program& p) {
    const DosResult opened = p.platform.dos.openFile(logName(p), dos_access::READ_WRITE);
    if (opened.failed()) {
        const std::uint16_t error = opened.errorCode();
        return error == dos_error::FILE_NOT_FOUND || error == dos_error::PATH_NOT_FOUND ? LogRead::NONE : LogRead::FAILED;
    }
    std::array<std::uint8_t, BadTrackImage::BYTES> log{};
    const DosResult read = p.platform.dos.readFile(opened.ax, log);
    p.platform.dos.closeFile(opened.ax);
    if (read.failed()) return LogRead::FAILED;
    // A log shorter than its image (left empty by a creation that ran out of space, or cut short)
    // is no log: it is made again, with the identification prompt it never had.
    if (read.ax < log.size()) return LogRead::NONE;
    std::copy(log.begin(), log.end(), p.data.badTrackImage.bytes.begin());
    return LogRead::READ;
}

}  // namespace

void openDriveLog(Program& p) {
    p.data.listFromUserFile = false;
    if (!p.data.driveLogActive) return;
    setBadTrackFileName(p, logName(p));
    for (;;) {
        switch (readDriveLog(p)) {
            case LogRead::READ: return;
            case LogRead::NONE: createDriveLog(p); return;
            case LogRead::FAILED: break;
        }
        // A log that is there but could not be read is never made anew over: any key tries again;
        // Escape goes on with the list in memory, and no file name for the write-back.
        markScreenDisturbed(p);
        clearScreen(p);
        if (!tryAgain(p)) {
            p.data.badTrackFileName.fill(0);
            return;
        }
    }
}

void takeUpDriveLog(Program& p) {
    openDriveLog(p);
    p.data.logBaselineCount = countBadTracks(p.data);
}

void reloadDriveLog(Program& p) {
    if (!p.data.driveLogActive) return;
    // The model and serial fields show empty until the log's own are read.
    const auto identification = p.data.badTrackImage.identification();
    for (const std::size_t field : {DriveIdentification::MODEL, DriveIdentification::SERIAL}) {
        identification[field] = '\r';
        identification[field + 1] = '\n';
    }
    takeUpDriveLog(p);
}

void writeBackDriveLog(Program& p) {
    if (!p.data.driveLogActive) return;
    const std::string_view name = untilNul(p.data.badTrackFileName);
    if (name.empty()) return;  // a log that could not be read is not written over
    const DosResult opened = p.platform.dos.openFile(name, dos_access::WRITE);
    if (opened.failed()) {
        // No file to write into (a creation the user gave up) is nothing to show; a file that is
        // there but cannot be opened is a failed write-back, and the user is told.
        const std::uint16_t error = opened.errorCode();
        if (error != dos_error::FILE_NOT_FOUND && error != dos_error::PATH_NOT_FOUND) reportFileError(p, error, name);
        return;
    }
    std::uint16_t error = writeBlock(p.platform.dos, opened.ax, 0, p.data.badTrackImage.bytes);
    const DosResult closed = p.platform.dos.closeFile(opened.ax);
    if (error == WRITE_COMPLETE && closed.failed()) error = closed.errorCode();
    // The file keeps what it held, and the user is told.
    if (error != WRITE_COMPLETE) reportFileError(p, error, name);
}

}  // namespace korvel
