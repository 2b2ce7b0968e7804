// The data files: the LOAD and SAVE screens, the three file layouts byte for byte, the
// identification prompt of a new .BTK file, the paths and drives, and every failure's message
// with nothing written.
#include <gtest/gtest.h>

#include <string>

#include "data/data_file_menus.h"
#include "data/data_files.h"
#include "data/data_rig.h"
#include "data/drive_identification.h"
#include "data/file_name_screen.h"
#include "data/file_services.h"
#include "ui/screen_output.h"
#include "engine/engine_records.h"

namespace korvel::testing {
namespace {

// Key scripts drive the menus and the name screen, or a test queues keys and calls the file
// functions directly; the outcome is then read from three places: screen text, program memory and
// the drive directories. A SNAP in a script keeps the rows as they stand at that point, so a
// message that the next key wipes can still be checked. Faults and leftover files have to be
// planted before the call under test. A bad-track image is 1000 bytes: 90 of identification, 900
// of list and a 10-byte tail, and expected values are put together from those parts.
void runLoad(DataRig& rig, const std::string& script) { rig.runScreen(MainMenuItem::LOAD_FILES, runLoadMenu, script); }
void runSave(DataRig& rig, const std::string& script) { rig.runScreen(MainMenuItem::SAVE_FILES, runSaveMenu, script); }

// Cuts bytes 90 to 989 out of a fresh start-up image, the 900 bytes between the identification and
// the tail, so the expected empty list does not depend on what a test did to its rig.
std::string emptyList() {
    const auto image = BadTrackImage::startupImage();
    return std::string(image.begin() + 90, image.begin() + 990);
}

// Returns a copy, so a text taken before a call still holds the earlier bytes after the call has
// changed the image.
std::string imageText(const DataRig& rig) {
    const auto& bytes = rig.p.data.badTrackImage.bytes;
    return std::string(bytes.begin(), bytes.end());
}

// Also a copy, of the raw parameter block; a save is expected to write exactly these bytes to the
// .DPR file.
std::string parametersText(const DataRig& rig) {
    const auto& bytes = rig.p.drive.parameters.bytes;
    return std::string(bytes.begin(), bytes.end());
}

// The 900 bytes that a .ELG file carries, copied from the engine record.
std::string errorListText(const DataRig& rig) {
    return std::string(rig.p.engine.errorTrackList.begin(), rig.p.engine.errorTrackList.end());
}

// Bytes that differ from one position to the next, so that a shifted copy shows.
std::string pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // With seed 1 the bytes run 1, 8, 15 and so on, and position 36 wraps to 253 % 251 = 2. As 7
    // and 251 share no factor, the sequence repeats after 251 bytes and not sooner. No value
    // reaches 0xFF, the byte that marks the end of a list.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

TEST(LoadMenu, MissingBadTrackFileIsCreatedWithItsIdentification) {
    DataRig rig;
    // Gives memory an entry to lose: the file made below must hold the empty list, not this one.
    rig.setEntries({{"1", "1"}});
    // F1 finds no file and opens the identification prompt. SNAP catches that prompt, the two
    // Returns leave model and serial blank, and ESC then leaves the menu.
    runLoad(rig, "F1 SNAP RET RET ESC");

    const auto file = rig.file('C', "TST.BTK");
    ASSERT_TRUE(file);
    // 90 + 900 + 10 = 1000 bytes. The date is the rig's fixed one, written without leading zeros.
    EXPECT_EQ(*file, identificationBytes("", "", "3/7/1999") + emptyList() + std::string(10, ' '));
    EXPECT_EQ(imageText(rig), *file);
    EXPECT_TRUE(rig.p.data.listFromUserFile);
    // The name in memory keeps the lower case of the base name, while the directory lists the file
    // in capitals.
    EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "tst.BTK");
    // The prompt had the whole screen; the LOAD screen is drawn again after it.
    ASSERT_EQ(rig.snapshots.size(), 1u);
    EXPECT_EQ(rig.snapshots[0][17].substr(20, 16), "ENTER MODEL NO. ");
    // Blanks where the menu title stood show that the prompt cleared the screen instead of writing
    // over the menu.
    EXPECT_EQ(rig.snapshots[0][5].substr(25, 15), std::string(15, ' '));
    EXPECT_EQ(rig.text(5, 25, 15), "LOAD DATA FILES");
    EXPECT_EQ(rig.text(12, 20, 20), "F4   DISPLAY/CHANGE ");
}

TEST(LoadMenu, BadTrackFileThatCannotBeCreatedReportsAndRedraws) {
    DataRig rig;
    rig.setEntries({{"1", "1"}});
    const std::string before = imageText(rig);
    // The directory alone would accept the new file, so the refusal has to come from the DOS
    // wrapper.
    rig.dos.createError = dos_error::ACCESS_DENIED;
    // SPACE answers the error message and ESC leaves the menu; no Returns are needed because the
    // identification prompt is not reached.
    runLoad(rig, "F1 SNAP SPACE ESC");
    ASSERT_EQ(rig.snapshots.size(), 1u);
    EXPECT_EQ(rig.snapshots[0][15].substr(20, 18), "DRIVE ACCESS ERROR");
    EXPECT_EQ(rig.snapshots[0][5].substr(25, 15), std::string(15, ' '));  // the cleared screen
    EXPECT_EQ(rig.text(5, 25, 15), "LOAD DATA FILES");
    // The entry is still in the list: memory is not emptied for a file that could not be made.
    EXPECT_EQ(imageText(rig), before);
    EXPECT_TRUE(rig.p.data.listFromUserFile);  // set before the creation is tried
    EXPECT_FALSE(rig.file('C', "TST.BTK"));
}

TEST(LoadMenu, FailuresShowTheirMessageAndChangeNothing) {
    struct Case {
        const char* name;
        // Keys up to the failing command; the loop adds the SNAP that catches the message and the
        // keys that leave it and the menu.
        std::string keys;
        // Runs before the directory is listed, so a file planted here belongs to the expected
        // listing.
        std::function<void(DataRig&)> setUp;
        const char* message;
    };
    const Case cases[] = {
        {"missing .DPR", "F2", [](DataRig&) {}, "tst.DPR NOT FOUND"},
        {"missing .ELG", "F3", [](DataRig&) {}, "tst.ELG NOT FOUND"},
        // The file is opened for reading and writing, which a read-only file refuses.
        {"read-only .BTK", "F1",
         [](DataRig& r) { r.machine.drive('C')->addFile("TST.BTK", pattern(1000, 12), pc::FileAttribute::READ_ONLY); },
         "DRIVE ACCESS ERROR"},
        {"drive beyond D:", "F4 \"e:x\" RET F2", [](DataRig&) {}, "DRIVE ACCESS ERROR"},
    };
    for (const Case& c : cases) {
        DataRig rig;
        c.setUp(rig);
        rig.setEntries({{"1", "1"}});
        const std::string image = imageText(rig);
        const std::string parameters = parametersText(rig);
        // Taken after setUp and before the menu runs, so a file that a failing load creates would
        // show as an extra name.
        const std::vector<std::string> files = rig.machine.drive('C')->fileNames();
        runLoad(rig, c.keys + " SNAP SPACE ESC");
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        const std::string_view message = c.message;
        // Compares one column more than the message, which must be blank, so a longer text that
        // merely starts the same way does not pass.
        EXPECT_EQ(rig.snapshots[0][15].substr(20, message.size() + 1), std::string(message) + " ") << c.name;
        EXPECT_EQ(rig.snapshots[0][16].substr(20, 26), "PRESS ANY KEY TO CONTINUE.") << c.name;
        EXPECT_EQ(rig.text(15, 20, 20), std::string(20, ' ')) << c.name;  // blanked after the key
        EXPECT_EQ(imageText(rig), image) << c.name;
        EXPECT_EQ(parametersText(rig), parameters) << c.name;
        // A second, untouched rig supplies the start-up error log to compare with.
        EXPECT_EQ(errorListText(rig), errorListText(DataRig{})) << c.name;
        // The refused open of the read-only .BTK leaves the flag false. A missing .BTK whose
        // creation fails is different: there the flag is already set.
        EXPECT_FALSE(rig.p.data.listFromUserFile) << c.name;
        EXPECT_EQ(rig.machine.drive('C')->fileNames(), files) << c.name;  // nothing created
    }
}

TEST(LoadMenu, EachKindReadsItsSizeAndAShortFileOnlyItsBytes) {
    struct Case {
        const char* name;
        const char* key;
        const char* path;
        std::string bytes;
        // Picks the block of memory that the file kind fills, so one loop can check three
        // different targets.
        std::function<std::string(const DataRig&)> block;
        // Size of that block in bytes, and so the most that a load may take from the file.
        std::size_t size;
    };
    const Case cases[] = {
        {"whole .BTK", "F1", "TST.BTK", pattern(1000, 1), imageText, 1000},
        {"short .BTK", "F1", "TST.BTK", pattern(10, 2), imageText, 1000},
        {"long .BTK", "F1", "TST.BTK", pattern(1500, 3), imageText, 1000},
        {"short .DPR", "F2", "TST.DPR", std::string("\x00\x01\x00", 3), parametersText, 40},
        {"whole .ELG", "F3", "TST.ELG", pattern(900, 4), errorListText, 900},
        {"long .ELG", "F3", "TST.ELG", pattern(1200, 5), errorListText, 900},
        {"empty .ELG", "F3", "TST.ELG", "", errorListText, 900},
    };
    for (const Case& c : cases) {
        DataRig rig;
        rig.addFile('C', c.path, c.bytes);
        // Has to be read before the load: it supplies the bytes that a short file must leave as
        // they were.
        std::string expected = c.block(rig);
        // A 1500-byte .BTK gives 1000, a 3-byte .DPR gives 3 and an empty .ELG gives 0, in which
        // case the expected block stays as it was.
        const std::size_t taken = std::min(c.bytes.size(), c.size);
        expected.replace(0, taken, c.bytes.substr(0, taken));
        runLoad(rig, std::string(c.key) + " ESC");
        EXPECT_EQ(c.block(rig), expected) << c.name;
        // A short or even empty file counts as a success, with the same message as a whole one.
        EXPECT_EQ(rig.text(15, 20, 28), "FILE WAS LOADED SUCCESSFULLY") << c.name;
        // The file is opened for writing too, so this checks that a load leaves its bytes and its
        // length alone.
        EXPECT_EQ(rig.file('C', c.path), c.bytes) << c.name;
    }
}

TEST(LoadMenu, LoadedBadTrackFileMarksTheListAsTheUsers) {
    DataRig rig;
    // Set explicitly, so that the true found afterwards can only come from the load.
    rig.p.data.listFromUserFile = false;
    rig.addFile('C', "TST.BTK", pattern(1000, 9));
    runLoad(rig, "F1 ESC");
    EXPECT_TRUE(rig.p.data.listFromUserFile);
    EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "tst.BTK");
}

TEST(LoadMenu, ParametersOutOfEveryRangeLoadAndTheProgramGoesOn) {
    DataRig rig;
    // Fills the 40-byte block with 0xFF, which makes a 16-bit field such as the heads read 65535;
    // the two lines below then set the drive and the interleave apart.
    std::string bytes(40, '\xFF');
    bytes[0] = 7;  // currentDrive beyond drive 1
    // The length 2 is given because a plain literal would end at its first zero byte and replace
    // nothing with nothing.
    bytes.replace(11, 2, std::string("\x00\x00", 2));  // interleave 0
    rig.addFile('C', "TST.DPR", bytes);
    runLoad(rig, "F2 ESC");
    const DriveParameters& loaded = rig.p.drive.parameters;
    EXPECT_EQ(loaded.currentDrive(), 7);
    // The values arrive as stored: loading does not clamp or reject them, so code that uses the
    // parameters has to cope with any value.
    EXPECT_EQ(loaded.heads(), 0xFFFF);
    EXPECT_EQ(loaded.interleave(), 0);
    // The file's own table number, 0xFFFF, does not survive the load. Drive 7 takes entry 1 of the
    // type table, the last drive's, instead of reading at index 7.
    EXPECT_EQ(loaded.tableNumber(), rig.p.drive.driveTypes.type[1]);  // taken from the CMOS type
    EXPECT_EQ(rig.text(15, 20, 28), "FILE WAS LOADED SUCCESSFULLY");
}

TEST(SaveMenu, OverAnExistingBadTrackFileKeepsItsIdentification) {
    DataRig rig;
    const std::string old = pattern(1200, 6);  // longer than the image: the tail stays
    rig.addFile('C', "TST.BTK", old);
    rig.setEntries({{"3", "120"}, {"1", "7"}});
    // Starts as true so that the false expected below shows the save clearing it.
    rig.p.data.listFromUserFile = true;
    runSave(rig, "F1 ESC");
    const std::string memory = imageText(rig);
    // 90 old bytes, 910 from memory and the last 200 old ones make 1200 again: the save starts
    // writing at offset 90 and does not cut the file to 1000 bytes.
    EXPECT_EQ(rig.file('C', "TST.BTK"), old.substr(0, 90) + memory.substr(90, 910) + old.substr(1000));
    EXPECT_EQ(rig.text(15, 20, 27), "FILE WAS SAVED SUCCESSFULLY");
    EXPECT_FALSE(rig.p.data.listFromUserFile);
    EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "tst.BTK");
}

TEST(SaveMenu, ToANewNameAsksForTheIdentification) {
    DataRig rig;
    rig.setEntries({{"3", "120"}});
    rig.p.data.listFromUserFile = true;
    // F4 changes the base name, F1 finds no NEW.BTK and opens the prompt, and the two quoted texts
    // answer model and serial. The last ESC leaves the menu.
    runSave(rig, "F4 \"new\" RET F1 \"M123\" RET \"S456\" RET ESC");
    const std::string expected =
        identificationBytes("M123", "S456", "3/7/1999") + imageText(rig).substr(90, 900) + std::string(10, ' ');
    EXPECT_EQ(rig.file('C', "NEW.BTK"), expected);
    // The identification typed at the prompt goes into the image in memory as well as into the
    // file.
    EXPECT_EQ(imageText(rig), expected);
    EXPECT_TRUE(rig.p.data.listFromUserFile);  // this path leaves it alone
    EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "new.BTK");
    EXPECT_EQ(rig.text(5, 25, 15), "SAVE DATA FILES");
}

TEST(SaveMenu, ANewBadTrackFileThatIsNotWrittenWholeIsNotThere) {
    struct Case {
        const char* name;
        // Plants the fault before the menu runs; the new file can still be created, and what fails
        // is the write or the close after the prompt.
        std::function<void(DataRig&)> setUp;
        const char* message;
    };
    const Case cases[] = {
        {"image does not fit", [](DataRig& r) { r.dos.writeLimit = 10; }, "INSUFFICIENT STORAGE SPACE"},
        {"close fails", [](DataRig& r) { r.machine.drive('C')->failCall(pc::StoreCall::CLOSE, 1, dos_error::ACCESS_DENIED); },
         "DRIVE ACCESS ERROR"},
    };
    for (const Case& c : cases) {
        DataRig rig;
        c.setUp(rig);
        // The keys up to the second quoted Return complete the prompt, so SNAP catches the message
        // that follows the failed write or close.
        runSave(rig, "F4 \"new\" RET F1 \"M123\" RET \"S456\" RET SNAP SPACE ESC");
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        EXPECT_EQ(rig.snapshots[0][15].substr(20, std::string_view(c.message).size()), c.message) << c.name;
        // The name is gone altogether: a file made for this save is removed when its bytes did not
        // all arrive, instead of staying behind cut short.
        EXPECT_EQ(rig.file('C', "NEW.BTK"), std::nullopt) << c.name;
    }
}

TEST(SaveMenu, ParametersAndErrorLogAreWrittenWhole) {
    DataRig rig;
    // The second F2 saves over the file that the first one made, so both the creating and the
    // overwriting path run before the .ELG is written.
    runSave(rig, "F2 F2 F3 ESC");
    EXPECT_EQ(rig.file('C', "TST.DPR"), parametersText(rig));
    // Before any test the error log is the empty list of start-up: the mark, then zeros.
    std::string emptyErrors(900, '\0');
    // 0xFF in the first position and 899 zeros after it.
    emptyErrors[0] = '\xFF';
    EXPECT_EQ(rig.file('C', "TST.ELG"), emptyErrors);
    EXPECT_EQ(rig.text(15, 20, 27), "FILE WAS SAVED SUCCESSFULLY");
}

TEST(DataFiles, DriveLettersAndPaths) {
    struct Case {
        const char* name;
        // Given to setBaseNames directly, because the file name screen takes no more than eight
        // characters and could not produce the long names.
        std::string baseName;
        // Drives A to D in this order; false means that the machine has no directory for that
        // letter.
        std::array<bool, 4> dosDrives;
        std::optional<std::pair<char, std::string>> written;  // nullopt: DRIVE ACCESS ERROR
    };
    // With the four characters of .DPR this makes a 39-character path, which still fits; one more
    // N makes 40, which is refused. The directory then shortens the accepted name to eight
    // characters.
    const std::string longest(35, 'N');
    const Case cases[] = {
        {"b: on drive B", "b:x", {true, true, true, false}, std::pair{'B', std::string("X.DPR")}},
        {"A: upper case", "A:y", {true, true, true, false}, std::pair{'A', std::string("Y.DPR")}},
        {"b: without a directory", "b:x", {true, false, true, false}, std::nullopt},
        {"D: without a directory", "D:x", {true, true, true, false}, std::nullopt},
        {"E: beyond D:", "E:x", {true, true, true, true}, std::nullopt},
        {"35 characters fit", longest, {true, true, true, false}, std::pair{'C', std::string("NNNNNNNN.DPR")}},
        {"36 characters do not", longest + "N", {true, true, true, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        TestMachineOptions options;
        options.dosDrives = c.dosDrives;
        DataRig rig(options);
        setBaseNames(rig.p.data, c.baseName);
        // Queued for the cases that end in a message, which waits for a key after it is drawn.
        rig.machine.type("SNAP SPACE");
        const FileResult result = saveDataFile(rig.p, FileKind::DRIVE_PARAMETERS);
        // Counts files over all four drives, so a save that lands on the wrong drive shows up even
        // if its bytes are right.
        std::size_t files = 0;
        for (char letter : {'A', 'B', 'C', 'D'}) {
            // A drive without a directory gives a null pointer here and adds nothing to the count.
            if (rig.machine.drive(letter)) files += rig.machine.drive(letter)->fileNames().size();
        }
        if (c.written) {
            EXPECT_EQ(result, FileResult::DONE) << c.name;
            EXPECT_EQ(rig.file(c.written->first, c.written->second), parametersText(rig)) << c.name;
            EXPECT_EQ(files, 1u) << c.name;
        } else {
            EXPECT_EQ(result, FileResult::FAILED) << c.name;
            ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
            EXPECT_EQ(rig.snapshots[0][15].substr(20, 19), "DRIVE ACCESS ERROR ") << c.name;
            // A refused path must not fall back to the default drive, so no directory may have
            // gained a file.
            EXPECT_EQ(files, 0u) << c.name;
        }
    }
}

TEST(DataFiles, FailuresShowTheirMessageAndWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(DataRig&)> setUp;
        FileKind kind;
        const char* message;
        // The old bytes where a file existed before, nullopt where the save would have made a new
        // one.
        std::optional<std::string> fileAfter;  // TST.<ext> afterwards
    };
    const std::string old = pattern(40, 7);
    const std::string oldImage = pattern(1000, 9);
    // Makes one call of the given kind on drive C fail with access denied. The cases hold this
    // helper and the old bytes by reference, so these locals have to outlive the loop.
    const auto failing = [](DataRig& r, pc::StoreCall call) { r.machine.drive('C')->failCall(call, 1, dos_error::ACCESS_DENIED); };
    const Case cases[] = {
        {"read-only .DPR", [&](DataRig& r) { r.machine.drive('C')->addFile("TST.DPR", old, pc::FileAttribute::READ_ONLY); },
         FileKind::DRIVE_PARAMETERS, "DRIVE ACCESS ERROR", old},
        {"full disk for a new .ELG", [](DataRig& r) { r.machine.drive('C')->setFreeBytes(512); },
         FileKind::ERROR_LOG, "INSUFFICENT DISK SPACE FOR SAVE.", std::nullopt},
        {"full disk for a new .BTK", [](DataRig& r) { r.machine.drive('C')->setFreeBytes(999); },
         FileKind::BAD_TRACKS, "INSUFFICENT DISK SPACE FOR SAVE.", std::nullopt},
        // The host fails where DOS can still tell: at the write, or as the close makes the bytes last.
        {"host write fails over a .DPR", [&](DataRig& r) { r.addFile('C', "TST.DPR", old); failing(r, pc::StoreCall::WRITE); },
         FileKind::DRIVE_PARAMETERS, "DRIVE ACCESS ERROR", old},
        {"close fails over a .BTK", [&](DataRig& r) { r.addFile('C', "TST.BTK", oldImage); failing(r, pc::StoreCall::CLOSE); },
         FileKind::BAD_TRACKS, "DRIVE ACCESS ERROR", oldImage},
        {"close fails over a .DPR", [&](DataRig& r) { r.addFile('C', "TST.DPR", old); failing(r, pc::StoreCall::CLOSE); },
         FileKind::DRIVE_PARAMETERS, "DRIVE ACCESS ERROR", old},
        {"close fails for a new .ELG", [&](DataRig& r) { failing(r, pc::StoreCall::CLOSE); }, FileKind::ERROR_LOG,
         "DRIVE ACCESS ERROR", std::nullopt},
    };
    // The order has to follow the values of FileKind, because the kind is cast to an index into
    // this array.
    const char* extensions[] = {"TST.BTK", "TST.DPR", "TST.ELG"};
    for (const Case& c : cases) {
        DataRig rig;
        c.setUp(rig);
        rig.machine.type("SNAP SPACE");
        EXPECT_EQ(saveDataFile(rig.p, c.kind), FileResult::FAILED) << c.name;
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        // The wording tells two failures apart: the check before a new file is made speaks of disk
        // space for the save, a write that falls short of storage space. 512 free bytes are too
        // few for the 900 of an error log, 999 too few for the 1000 of an image.
        EXPECT_EQ(rig.snapshots[0][15].substr(20, std::string_view(c.message).size()), c.message) << c.name;
        EXPECT_EQ(rig.snapshots[0][16].substr(20, 26), "PRESS ANY KEY TO CONTINUE.") << c.name;
        // Once the key is taken the message row is blank again.
        EXPECT_EQ(rig.text(15, 20, 40), std::string(40, ' ')) << c.name;
        EXPECT_EQ(rig.file('C', extensions[static_cast<int>(c.kind)]), c.fileAfter) << c.name;
    }
}

TEST(DataFiles, AWriteThatDoesNotFitLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::function<void(DataRig&)> setUp;
        FileKind kind;
        const char* path;
        // For the two existing files this is their old content, so a partly done write must not
        // show in the file, not even the bytes that fitted.
        std::optional<std::string> fileAfter;
    };
    const std::string oldList = pattern(512, 10);
    const std::string oldParameters = pattern(40, 11);
    const Case cases[] = {
        // One cluster of 512 bytes and no free one: bytes 90 to 511 fit, the rest does not.
        {"existing .BTK on a full disk", [&](DataRig& r) { r.addFile('C', "TST.BTK", oldList); r.machine.drive('C')->setFreeBytes(0); },
         FileKind::BAD_TRACKS, "TST.BTK", oldList},
        {"existing .DPR cut short", [&](DataRig& r) { r.addFile('C', "TST.DPR", oldParameters); r.dos.writeLimit = 10; },
         FileKind::DRIVE_PARAMETERS, "TST.DPR", oldParameters},
        // A file made for the save is deleted again: the drive holds no such file.
        {"new .ELG cut short", [](DataRig& r) { r.dos.writeLimit = 10; }, FileKind::ERROR_LOG, "TST.ELG", std::nullopt},
    };
    for (const Case& c : cases) {
        DataRig rig;
        c.setUp(rig);
        // Makes the list in memory differ from the old file, so bytes that did get written would
        // be noticed.
        rig.setEntries({{"3", "120"}});
        rig.p.data.listFromUserFile = true;
        rig.machine.type("SNAP SPACE");
        EXPECT_EQ(saveDataFile(rig.p, c.kind), FileResult::FAILED) << c.name;
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        // With no free bytes the existing .BTK still gets as far as the write: the message is that
        // of a short write, not that of the free-space check.
        EXPECT_EQ(rig.snapshots[0][15].substr(20, 27), "INSUFFICIENT STORAGE SPACE ") << c.name;
        EXPECT_EQ(rig.text(15, 20, 27), std::string(27, ' ')) << c.name;
        EXPECT_EQ(rig.file('C', c.path), c.fileAfter) << c.name;
        EXPECT_TRUE(rig.p.data.listFromUserFile) << c.name;  // a failed save is no save
        // The failing paths have to close their handle too, or repeated failures would use up the
        // DOS handles.
        EXPECT_EQ(rig.machine.machine().dos().openHandleCount(), 0u) << c.name;
    }
}

TEST(DataFiles, LargeFreeSpaceNeverFailsTheCheck) {
    DataRig rig;
    // 128 sectors of 1024 bytes in each of 32768 clusters: 4 GB, 0 in a 32-bit product.
    rig.machine.drive('C')->setFreeSpace(FreeSpace{128, 32768, 1024, 65535});
    // 128 * 32768 * 1024 is 2 to the power of 32, so a 32-bit product would be 0 and the 1000
    // bytes asked for would seem not to fit.
    EXPECT_TRUE(checkFreeSpace(rig.p, 3, 1000, 15, 20));
    rig.machine.drive('C')->setFreeSpace(FreeSpace{1, 129, 512, 65535});  // just over 64 KB
    // 129 * 512 = 66048, of which a 16-bit product would keep 512, again less than 1000.
    EXPECT_TRUE(checkFreeSpace(rig.p, 3, 1000, 15, 20));
}

TEST(DataFiles, BaseNamesAreCutToTheirFortyCharacters) {
    DataRig rig;
    const std::string name(50, 'q');
    setBaseNames(rig.p.data, name);
    // The 50 characters are cut to 40 in each of the names, without an error at this point.
    for (const BaseName& base : rig.p.data.baseNames) EXPECT_EQ(base.view(), name.substr(0, 40));
    for (FileKind kind : {FileKind::BAD_TRACKS, FileKind::DRIVE_PARAMETERS, FileKind::ERROR_LOG}) {
        // Forty characters are still too many for a path, so it is here that the long name is
        // refused, for every file kind.
        EXPECT_FALSE(buildFilePath(rig.p.data, kind));
        // After a refusal the path text is empty, so no half-built or earlier path is left for a
        // caller to open.
        EXPECT_EQ(filePathText(rig.p.data), "");
    }
}

TEST(DataFiles, CommandModeShowsNoSuccessAndClearsTheScreenForErrors) {
    DataRig rig;
    // Set before the first load; it silences the success message and makes an error clear the
    // screen first.
    rig.p.commands.commandMode = true;
    setBaseNames(rig.p.data, "cmd");
    rig.addFile('C', "CMD.BTK", pattern(1000, 8));
    EXPECT_EQ(loadDataFile(rig.p, FileKind::BAD_TRACKS), FileResult::DONE);
    EXPECT_EQ(rig.text(15, 20, 28), std::string(28, ' '));

    // Puts text on row 2, well away from the message row, so its absence in the snapshot proves
    // that the whole screen was cleared.
    printAt(rig.p, 2, 2, "EARLIER OUTPUT$");
    rig.machine.type("SNAP SPACE");
    EXPECT_EQ(loadDataFile(rig.p, FileKind::DRIVE_PARAMETERS), FileResult::FAILED);
    EXPECT_EQ(rig.snapshots.at(0)[15].substr(20, 17), "cmd.DPR NOT FOUND");
    EXPECT_EQ(rig.snapshots.at(0)[2], std::string(80, ' '));
}

TEST(DriveIdentificationPrompt, FieldsDateAndScreen) {
    struct Case {
        const char* name;
        // Year, month, day and day of the week. The date text comes from the first three, without
        // padding: 1999, 3, 7 gives 3/7/1999.
        DosDate date;
        std::string keys;
        // What the fields must hold afterwards. The model takes 10 characters and the serial 20,
        // so the X and the U typed in the full case are dropped; Escape empties its own field and
        // leaves the other alone.
        std::string model, serial, dateText;
    };
    const Case cases[] = {
        {"two Returns", {1999, 3, 7, 0}, "RET RET", "", "", "3/7/1999"},
        {"December, two-digit day", {1999, 12, 25, 6}, "\"AB\" RET \"S-1\" RET", "AB", "S-1", "12/25/1999"},
        {"full fields", {2024, 1, 31, 3}, "\"0123456789X\" RET \"ABCDEFGHIJKLMNOPQRSTU\" RET",
         "0123456789", "ABCDEFGHIJKLMNOPQRST", "1/31/2024"},
        {"Escape leaves a field blank", {2024, 1, 1, 1}, "\"AB\" ESC \"S9\" RET", "", "S9", "1/1/2024"},
        {"Escape in the serial", {2024, 1, 1, 1}, "\"M\" RET \"S9\" ESC", "M", "", "1/1/2024"},
        {"a skipped position stays a space", {2024, 1, 1, 1}, "RIGHT \"B\" RET RET", " B", "", "1/1/2024"},
    };
    for (const Case& c : cases) {
        DataRig rig;
        // Replaces the rig's fixed date and has to come before the prompt, which reads the clock
        // for the identification.
        rig.machine.clock().set(c.date, 0);
        // An entry that START_EMPTY must drop from both the file and memory.
        rig.setEntries({{"2", "2"}});
        // The prompt expects a file that is already created and open, and takes its handle as an
        // argument.
        const DosResult created = rig.p.platform.dos.createFile("NEW.BTK", 0);
        ASSERT_FALSE(created.failed());
        rig.machine.type(c.keys);
        promptDriveIdentification(rig.p, created.ax, "NEW.BTK", ListChoice::START_EMPTY);
        const std::string expected =
            identificationBytes(c.model, c.serial, c.dateText) + emptyList() + std::string(10, ' ');
        EXPECT_EQ(rig.file('C', "NEW.BTK"), expected) << c.name;
        EXPECT_EQ(imageText(rig), expected) << c.name;
        // The prompt closes the handle it was given, so the caller must not use or close it
        // afterwards.
        EXPECT_EQ(rig.machine.machine().dos().openHandleCount(), 0u) << c.name;
    }
}

TEST(DriveIdentificationPrompt, PromptTextsAndKeptList) {
    DataRig rig;
    rig.p.drive.parameters.setCurrentDrive(1);
    rig.setEntries({{"2", "2"}});
    // Taken before the prompt runs, as the list that KEEP_CURRENT has to carry into the file.
    const std::string list = imageText(rig).substr(90, 900);
    const DosResult created = rig.p.platform.dos.createFile("NEW.BTK", 0);
    // The first SNAP shows the model question and the second the serial question; the Returns
    // leave both fields blank.
    rig.machine.type("SNAP RET SNAP RET");
    promptDriveIdentification(rig.p, created.ax, "NEW.BTK", ListChoice::KEEP_CURRENT);
    ASSERT_EQ(rig.snapshots.size(), 2u);
    const auto& first = rig.snapshots[0];
    EXPECT_EQ(first[10].substr(20, 11), "FOR DRIVE 1");
    EXPECT_EQ(first[12].substr(20, 52), "Please enter the MODEL and SERIAL NO. of your drive.");
    EXPECT_EQ(first[13].substr(20, 44), "This will be your only opportunity to do so.");
    EXPECT_EQ(first[14].substr(20, 53), "If this data is not useful, press RETURN twice to get");
    EXPECT_EQ(first[15].substr(20, 22), "to the command screen.");
    EXPECT_EQ(first[17].substr(20, 17), "ENTER MODEL NO.  ");
    // The serial question takes the place of the model question on row 17, and the blanks after it
    // show that nothing of the earlier text is left.
    EXPECT_EQ(rig.snapshots[1][17].substr(20, 20), "ENTER SERIAL NO.    ");
    // Compares the 900 list bytes alone, since the identification before them is new.
    EXPECT_EQ(rig.file('C', "NEW.BTK")->substr(90, 900), list);
}

TEST(FileNameScreen, ShowsTheNameAndSetsAllThree) {
    struct Case { const char* name; std::string keys; std::string after; };
    const Case cases[] = {
        {"typed name", "\"b:data\" RET", "b:data"},
        {"at most eight characters", "\"123456789\" RET", "12345678"},
        {"Escape keeps the name", "\"zz\" ESC", "tst"},
        {"empty Return keeps the name", "RET", "tst"},
    };
    for (const Case& c : cases) {
        DataRig rig;
        // SNAP comes first, so the picture shows the screen before anything is typed.
        rig.machine.type("SNAP " + c.keys);
        runFileNameScreen(rig.p, rig.p.data);
        const auto& shown = rig.snapshots.at(0);
        EXPECT_EQ(shown[5].substr(15, 24), "ENTER/DISPLAY FILE NAMES") << c.name;
        // The blank after tst shows that the old name is displayed without left-over characters
        // behind it.
        EXPECT_EQ(shown[10].substr(12, 22), "CURRENT FILENAME :tst ") << c.name;
        EXPECT_EQ(shown[12].substr(12, 17), "ENTER FILENAME : ") << c.name;
        EXPECT_EQ(shown[24].substr(20, 18), "ESC or RET to exit") << c.name;
        // One entry sets the base name of the three file kinds together, and a cancelled or empty
        // entry leaves them together too.
        for (const BaseName& base : rig.p.data.baseNames) EXPECT_EQ(base.view(), c.after) << c.name;
    }
}

}  // namespace
}  // namespace korvel::testing
