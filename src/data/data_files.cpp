#include "data/data_files.h"

#include <algorithm>
#include <array>

#include "data/drive_identification.h"
#include "data/drive_log.h"
#include "data/file_services.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_tables.h"
#include "ui/screen_output.h"

namespace korvel {

namespace {

// The memory block a kind of file holds, byte for byte.
std::span<std::uint8_t> blockOf(Program& p, FileKind kind) {
    switch (kind) {
        case FileKind::BAD_TRACKS:
            return p.data.badTrackImage.bytes;
        case FileKind::DRIVE_PARAMETERS:
            return p.drive.parameters.bytes;
        case FileKind::ERROR_LOG:
            break;
    }
    return p.engine.errorTrackList;
}

// The path and the drive it names; on failure "DRIVE ACCESS ERROR" has been shown.
bool preparePath(Program& p, FileKind kind) {
    // A base name too long for the path is refused like a drive that does not answer.
    if (buildFilePath(p.data, kind) && probeDrive(p.data, p.platform.dos, p.core.defaultDrive)) return true;
    reportFileError(p, dos_error::INVALID_DRIVE);
    return false;
}

void showSuccess(Program& p, std::string_view message) {
    if (!p.commands.commandMode) printAt(p, MESSAGE_ROW, MESSAGE_COLUMN, message);
}

// A missing .BTK file on LOAD is created, with its identification and an empty list.
FileResult createBadTrackFileForLoad(Program& p) {
    if (!checkFreeSpace(p, p.data.probedDrive, BadTrackImage::BYTES, MESSAGE_ROW, MESSAGE_COLUMN)) {
        return FileResult::FAILED;
    }
    clearScreen(p);
    p.data.listFromUserFile = true;
    const DosResult created = p.platform.dos.createFile(filePathText(p.data), dos_attribute::NORMAL);
    if (created.failed()) {
        reportFileError(p, created.errorCode());
        return FileResult::FAILED_SCREEN_CLEARED;
    }
    rememberBadTrackFile(p.data);
    promptDriveIdentification(p, created.ax, filePathText(p.data), ListChoice::START_EMPTY);
    return FileResult::NEW_BAD_TRACK_FILE;
}

}  // namespace

FileResult loadDataFile(Program& p, FileKind kind) {
    if (!preparePath(p, kind)) return FileResult::FAILED;
    const DosResult opened = p.platform.dos.openFile(filePathText(p.data), dos_access::READ_WRITE);
    if (opened.failed()) {
        if (kind == FileKind::BAD_TRACKS && opened.errorCode() == dos_error::FILE_NOT_FOUND) {
            return createBadTrackFileForLoad(p);
        }
        reportFileError(p, opened.errorCode());
        return FileResult::FAILED;
    }
    const std::uint16_t handle = opened.ax;
    // DOS moves at most the block's size; a shorter file changes only as many bytes as it holds.
    // The bytes reach the block only once the read has worked: a failed load leaves memory as it was.
    const std::span<std::uint8_t> block = blockOf(p, kind);
    std::array<std::uint8_t, BadTrackImage::BYTES> bytes{};
    const DosResult read = p.platform.dos.readFile(handle, std::span(bytes).first(block.size()));
    p.platform.dos.closeFile(handle);
    if (read.failed()) {
        reportFileError(p, read.errorCode());
        return FileResult::FAILED;
    }
    std::copy_n(bytes.begin(), read.ax, block.begin());
    if (kind == FileKind::BAD_TRACKS) {
        rememberBadTrackFile(p.data);
        p.data.listFromUserFile = true;
    }
    if (kind == FileKind::DRIVE_PARAMETERS) {
        syncTableNumber(p.drive);
        reloadDriveLog(p);  // the file may name the other drive
        makeParametersActive(p);
    }
    showSuccess(p, "FILE WAS LOADED SUCCESSFULLY$");
    return FileResult::DONE;
}

FileResult saveDataFile(Program& p, FileKind kind) {
    if (!preparePath(p, kind)) return FileResult::FAILED;
    const std::span<const std::uint8_t> block = blockOf(p, kind);
    DosResult opened = p.platform.dos.openFile(filePathText(p.data), dos_access::READ_WRITE);
    bool existing = true;
    if (opened.failed()) {
        if (opened.errorCode() != dos_error::FILE_NOT_FOUND) {
            reportFileError(p, opened.errorCode());
            return FileResult::FAILED;
        }
        if (!checkFreeSpace(p, p.data.probedDrive, static_cast<std::uint32_t>(block.size()),
                            MESSAGE_ROW, MESSAGE_COLUMN)) {
            return FileResult::FAILED;
        }
        opened = p.platform.dos.createFile(filePathText(p.data), dos_attribute::NORMAL);
        if (opened.failed()) {
            reportFileError(p, opened.errorCode());
            return FileResult::FAILED;
        }
        existing = false;
    }
    const std::uint16_t handle = opened.ax;
    if (kind == FileKind::BAD_TRACKS && !existing) {
        // A new bad-track file gets its identification once, with the current list.
        clearScreen(p);
        rememberBadTrackFile(p.data);
        promptDriveIdentification(p, handle, filePathText(p.data), ListChoice::KEEP_CURRENT);
        return FileResult::NEW_BAD_TRACK_FILE;
    }
    std::span<const std::uint8_t> written = block;
    std::uint32_t position = 0;
    if (kind == FileKind::BAD_TRACKS) {
        // An existing file keeps the identification it was created with.
        rememberBadTrackFile(p.data);
        position = BadTrackImage::LIST;
        written = block.subspan(BadTrackImage::LIST);
    }
    // The file is not shortened: bytes beyond those written stay. The save has worked only once
    // the close has made the bytes lasting.
    std::uint16_t error = writeBlock(p.platform.dos, handle, position, written);
    const DosResult closed = p.platform.dos.closeFile(handle);
    if (error == WRITE_COMPLETE && closed.failed()) error = closed.errorCode();
    if (error != WRITE_COMPLETE) {
        // A file made for this save goes again: the drive is left as it was.
        if (!existing) p.platform.dos.deleteFile(filePathText(p.data));
        reportFileError(p, error);
        return FileResult::FAILED;
    }
    if (kind == FileKind::BAD_TRACKS) {
        p.data.listFromUserFile = false;
        reloadDriveLog(p);
    }
    showSuccess(p, "FILE WAS SAVED SUCCESSFULLY$");
    return FileResult::DONE;
}

}  // namespace korvel
