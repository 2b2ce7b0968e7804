#include "data/drive_identification.h"

#include <algorithm>

#include "data/bad_track_list.h"
#include "data/file_services.h"
#include "ui/decimal.h"
#include "ui/keyboard_entry.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

constexpr std::uint8_t PROMPT_COLUMN = 20;
constexpr std::uint8_t FIELD_ROW = 17;
constexpr std::string_view MODEL_PROMPT = "ENTER MODEL NO. $";
constexpr std::string_view SERIAL_PROMPT = "ENTER SERIAL NO. $";

void putLineEnd(std::span<std::uint8_t> bytes, std::size_t at) {
    bytes[at] = '\r';
    bytes[at + 1] = '\n';
}

// Reads one field right after its prompt into bytes `offset` onward of the identification. The
// field keeps its spaces where nothing was typed; Escape leaves it blank, like an empty Return.
void readField(Program& p, std::string_view prompt, std::size_t offset, std::size_t width) {
    printAt(p, FIELD_ROW, PROMPT_COLUMN, prompt);
    LineBuffer& line = p.ui.lineBuffer;
    line.setMaximum(static_cast<std::uint8_t>(width));
    enterLine(p, line);
    const auto field = p.data.badTrackImage.identification().subspan(offset, width);
    if (p.ui.lineEscaped) return;
    const auto typed = line.text();
    for (std::size_t i = 0; i < typed.size() && i < width; ++i) {
        // A position skipped over with the cursor and never typed stays a space.
        if (typed[i] != 0x00) field[i] = typed[i];
    }
}

// month/day/year in decimal without leading zeros, padded with spaces, CR LF after the field.
void stampDate(Program& p) {
    const DosDate date = p.platform.dos.getDate();
    const auto field = p.data.badTrackImage.identification().subspan(DriveIdentification::DATE,
                                                                     DriveIdentification::DATE_WIDTH);
    std::size_t at = 0;
    const auto put = [&](std::uint16_t value, bool slash) {
        at += formatNumber(value, field.subspan(at), 0);
        if (slash && at < field.size()) field[at++] = '/';
    };
    put(date.month, true);
    put(date.day, true);
    put(date.year, false);
    putLineEnd(p.data.badTrackImage.identification(),
               DriveIdentification::DATE + DriveIdentification::DATE_WIDTH);
}

}  // namespace

void promptDriveIdentification(Program& p, std::uint16_t handle, std::string_view createdPath, ListChoice list) {
    const auto identification = p.data.badTrackImage.identification();
    std::fill(identification.begin(), identification.end(), ' ');
    if (list == ListChoice::START_EMPTY) clearBadTrackList(p.data);

    printAt(p, 10, PROMPT_COLUMN, "FOR DRIVE $");
    printNumber(p, p.drive.parameters.currentDrive());
    printAt(p, 12, PROMPT_COLUMN, "Please enter the MODEL and SERIAL NO. of your drive.$");
    printAt(p, 13, PROMPT_COLUMN, "This will be your only opportunity to do so.$");
    printAt(p, 14, PROMPT_COLUMN, "If this data is not useful, press RETURN twice to get$");
    printAt(p, 15, PROMPT_COLUMN, "to the command screen.$");

    readField(p, MODEL_PROMPT, DriveIdentification::MODEL, DriveIdentification::MODEL_WIDTH);
    putLineEnd(identification, DriveIdentification::MODEL + DriveIdentification::MODEL_WIDTH);
    clearRowFrom(p, FIELD_ROW, PROMPT_COLUMN);
    readField(p, SERIAL_PROMPT, DriveIdentification::SERIAL, DriveIdentification::SERIAL_WIDTH);
    putLineEnd(identification, DriveIdentification::SERIAL + DriveIdentification::SERIAL_WIDTH);

    putLineEnd(identification, DriveIdentification::END);
    putLineEnd(p.data.badTrackList(), TRACK_LIST_BYTES - 2);
    stampDate(p);

    std::uint16_t error = writeBlock(p.platform.dos, handle, 0, p.data.badTrackImage.bytes);
    const DosResult closed = p.platform.dos.closeFile(handle);
    if (error == WRITE_COMPLETE && closed.failed()) error = closed.errorCode();
    if (error != WRITE_COMPLETE) {
        // The file was made for this image: it goes again, and the drive is left as it was. Only
        // that file: the path of the last data file may name another that the user keeps.
        p.platform.dos.deleteFile(createdPath);
        reportFileError(p, error, createdPath);
    }
}

}  // namespace korvel
