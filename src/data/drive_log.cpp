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
        printAt(p, 12, MESSAGE_COLUMN_LOG, "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.$");
        printAt(p, 24, MESSAGE_COLUMN_LOG, "PRESS ANY KEY TO CONTINUE OR ESC TO EXIT$");
        if (p.platform.keyboard.readKey().character == keys::ESCAPE) return;
        clearRowFrom(p, 12, MESSAGE_COLUMN_LOG);
        clearRowFrom(p, 24, MESSAGE_COLUMN_LOG);
    }
}

}  // namespace

void openDriveLog(Program& p) {
    p.data.listFromUserFile = false;
    if (!p.data.driveLogActive) return;
    setBadTrackFileName(p, logName(p));
    const DosResult opened = p.platform.dos.openFile(logName(p), dos_access::READ_WRITE);
    if (opened.failed()) {
        createDriveLog(p);
        return;
    }
    std::array<std::uint8_t, BadTrackImage::BYTES> log{};
    const DosResult read = p.platform.dos.readFile(opened.ax, log);
    p.platform.dos.closeFile(opened.ax);
    // A log shorter than its image (left empty by a creation that ran out of space, or cut short)
    // is no log: it is made again, with the identification prompt it never had.
    if (read.failed() || read.ax < log.size()) {
        createDriveLog(p);
        return;
    }
    std::copy(log.begin(), log.end(), p.data.badTrackImage.bytes.begin());
}

void takeUpDriveLog(Program& p) {
    openDriveLog(p);
    p.data.logBaselineCount = countBadTracks(p);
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
    const DosResult opened = p.platform.dos.openFile(untilNul(p.data.badTrackFileName), dos_access::WRITE);
    if (opened.failed()) return;  // nothing is written and nothing shown
    (void)writeBlock(p, opened.ax, 0, p.data.badTrackImage.bytes);
    p.platform.dos.closeFile(opened.ax);
}

}  // namespace korvel
