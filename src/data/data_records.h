// The shared records of the bad-track list, the data files and the drive logs: the 1000-byte
// bad-track image (identification, list, filler) that a .BTK file holds, the file names, and the
// flags by which the drive log keeps in step with the list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/decimal.h"

namespace korvel {

// A track list (the bad-track list, and the error-track list in the same layout): 70 slots of
// 11 bytes of text, spaces, CR LF in its last two bytes; the list ends at the first slot whose
// byte 0 is LIST_END_MARK.
inline constexpr std::size_t MAX_BAD_TRACKS = 70;
inline constexpr std::size_t TRACK_LIST_BYTES = 900;
inline constexpr std::uint8_t LIST_END_MARK = 0xFF;

using TrackListImage = std::array<std::uint8_t, TRACK_LIST_BYTES>;
using BadTrackList = std::span<std::uint8_t, TRACK_LIST_BYTES>;
using ConstTrackList = std::span<const std::uint8_t, TRACK_LIST_BYTES>;

// One slot: head text (two characters, space-padded), CR LF, cylinder text (five characters,
// space-padded), CR LF. The digits stand as they were typed; nothing converts them back to text.
struct BadTrackEntry {
    static constexpr std::size_t BYTES = 11;
    static constexpr std::size_t HEAD = 0;
    static constexpr std::size_t HEAD_WIDTH = 2;
    static constexpr std::size_t CYLINDER = 4;
    static constexpr std::size_t CYLINDER_WIDTH = 5;
    static constexpr std::size_t HEAD_END = 2;      // CR LF after the head text
    static constexpr std::size_t CYLINDER_END = 9;  // CR LF after the cylinder text
};
static_assert(MAX_BAD_TRACKS * BadTrackEntry::BYTES <= TRACK_LIST_BYTES - 2);

inline constexpr std::size_t trackSlotOffset(std::size_t slot) { return slot * BadTrackEntry::BYTES; }

// A slot's head and cylinder as a run reads them: each field's leading digits, whatever follows
// them, the head over bytes 0-3 and the cylinder over bytes 4-10 (stop 0: the field has none).
using TrackSlot = std::span<const std::uint8_t, BadTrackEntry::BYTES>;
constexpr DecimalParse readSlotHead(TrackSlot slot) {
    return parseDecimal(slot.first<BadTrackEntry::CYLINDER>(), BadTrackEntry::CYLINDER);
}
constexpr DecimalParse readSlotCylinder(TrackSlot slot) {
    return parseDecimal(slot.subspan<BadTrackEntry::CYLINDER>(), BadTrackEntry::BYTES - BadTrackEntry::CYLINDER);
}
struct TrackSlotFields {
    DecimalParse head;
    DecimalParse cylinder;
};
constexpr TrackSlotFields readTrackSlot(TrackSlot slot) { return {readSlotHead(slot), readSlotCylinder(slot)}; }

// The drive's identification, bytes 0 to 89 of a .BTK file: model, serial number and date of
// creation, each a text field ended by CR LF.
struct DriveIdentification {
    static constexpr std::size_t BYTES = 90;
    static constexpr std::size_t MODEL = 0;
    static constexpr std::size_t MODEL_WIDTH = 10;
    static constexpr std::size_t SERIAL = 12;
    static constexpr std::size_t SERIAL_WIDTH = 20;
    static constexpr std::size_t DATE = 34;
    static constexpr std::size_t DATE_WIDTH = 10;
    static constexpr std::size_t END = 88;  // the closing CR LF
};

// The 1000-byte content of a .BTK file, a drive log and each archive record: the
// identification, the bad-track list, and 10 filler bytes.
struct BadTrackImage {
    static constexpr std::size_t BYTES = 1000;
    static constexpr std::size_t LIST = DriveIdentification::BYTES;
    static constexpr std::size_t FILLER = LIST + TRACK_LIST_BYTES;
    static constexpr std::size_t FILLER_BYTES = BYTES - FILLER;

    std::array<std::uint8_t, BYTES> bytes = startupImage();

    std::span<std::uint8_t, DriveIdentification::BYTES> identification() {
        return std::span(bytes).first<DriveIdentification::BYTES>();
    }
    std::span<const std::uint8_t, DriveIdentification::BYTES> identification() const {
        return std::span(bytes).first<DriveIdentification::BYTES>();
    }
    BadTrackList list() { return std::span(bytes).subspan<LIST, TRACK_LIST_BYTES>(); }
    ConstTrackList list() const { return std::span(bytes).subspan<LIST, TRACK_LIST_BYTES>(); }

    // As the program starts: every identification field empty (CR LF first), the list empty,
    // spaces elsewhere.
    static constexpr std::array<std::uint8_t, BYTES> startupImage() {
        std::array<std::uint8_t, BYTES> image{};
        image.fill(' ');
        for (std::size_t field : {DriveIdentification::MODEL, DriveIdentification::SERIAL,
                                  DriveIdentification::DATE}) {
            image[field] = '\r';
            image[field + 1] = '\n';
        }
        for (std::size_t slot = 0; slot < MAX_BAD_TRACKS; ++slot) {
            const std::size_t at = LIST + trackSlotOffset(slot);
            image[at + BadTrackEntry::HEAD_END] = '\r';
            image[at + BadTrackEntry::HEAD_END + 1] = '\n';
            image[at + BadTrackEntry::CYLINDER_END] = '\r';
            image[at + BadTrackEntry::CYLINDER_END + 1] = '\n';
        }
        image[LIST + TRACK_LIST_BYTES - 2] = '\r';
        image[LIST + TRACK_LIST_BYTES - 1] = '\n';
        image[LIST] = LIST_END_MARK;
        return image;
    }
};
static_assert(sizeof(BadTrackImage) == BadTrackImage::BYTES);
static_assert(BadTrackImage::FILLER_BYTES == 10);

// The three kinds of data file, in menu order.
enum class FileKind : std::uint8_t { BAD_TRACKS = 0, DRIVE_PARAMETERS = 1, ERROR_LOG = 2 };
inline constexpr std::size_t FILE_KIND_COUNT = 3;

// What a load or save of a data file ended with. FAILED_SCREEN_CLEARED: the screen had been
// cleared for a new bad-track file whose creation then failed, so the menu draws itself again.
enum class FileResult : std::uint8_t { DONE, NEW_BAD_TRACK_FILE, FAILED, FAILED_SCREEN_CLEARED };

// One base name per file kind (all three always equal): up to 40 characters.
inline constexpr std::size_t MAX_BASE_NAME = 40;
struct BaseName {
    std::uint8_t length = 3;
    std::array<char, MAX_BASE_NAME> text{'t', 's', 't'};

    std::string_view view() const { return {text.data(), length}; }
};

// The path of the current file operation, NUL-terminated: a base name and its extension.
inline constexpr std::size_t FILE_PATH_BYTES = 40;
inline constexpr std::size_t EXTENSION_BYTES = 4;  // ".BTK", ".DPR", ".ELG"
inline constexpr std::size_t MAX_PATH_BASE_NAME = FILE_PATH_BYTES - EXTENSION_BYTES - 1;

// The bad-track file last loaded, created or saved (or the drive log): its whole path is kept so
// that the drive log's write-back opens the file that was named, and its first 15 bytes are
// shown, up to the first NUL.
inline constexpr std::size_t BAD_TRACK_FILE_NAME_SHOWN = 15;

// The scratch buffer that receives the sector read by the drive probe.
inline constexpr std::size_t PROBE_BUFFER_BYTES = 512;

struct DataRecords {
    BadTrackImage badTrackImage;
    std::uint16_t badTrackCount = 0;  // recounted by countBadTracks before every use
    std::array<char, FILE_PATH_BYTES> badTrackFileName{};

    std::array<BaseName, FILE_KIND_COUNT> baseNames{};
    std::array<char, FILE_PATH_BYTES> filePath{};
    std::uint8_t probedDrive = 0;  // the drive probeDrive found, 1 = A:, for checkFreeSpace
    std::array<std::uint8_t, PROBE_BUFFER_BYTES> probeBuffer{};  // receives the probe's sector, unused

    bool listFromUserFile = false;    // the list came from the user's .BTK file
    bool driveLogActive = false;      // switched on by the command file, never off
    std::uint16_t logBaselineCount = 0;  // entries when the drive log was last read

    BadTrackList badTrackList() { return badTrackImage.list(); }
    ConstTrackList badTrackList() const { return badTrackImage.list(); }
    std::span<std::uint8_t, DriveIdentification::BYTES> driveIdentification() {
        return badTrackImage.identification();
    }
};

}  // namespace korvel
