// The drive logs (read, created, written back only when the list did not come from a user's file
// and has not shrunk) and the archive on drive B: (whole 1000-byte records appended).
#include <gtest/gtest.h>

#include <string>

#include "core/main_menu.h"
#include "data/archive.h"
#include "data/bad_track_list.h"
#include "data/data_files.h"
#include "data/data_rig.h"
#include "data/drive_log.h"
#include "data/file_services.h"
#include "platform/pc/program_exit.h"

namespace korvel::testing {
namespace {

// A test puts a log or archive file into a drive directory, switches the drive log on or calls the
// archive, then compares files and memory byte for byte with images built here. A log that is read
// becomes the image in memory, and its entry count becomes the baseline for the later write-back,
// which happens on quitting or by a direct call. Message keys have to be queued before the call
// that shows the message. Faults are set on a drive's store or on the DOS wrapper, and for a
// write-back they come after the log was read.
std::string imageText(const DataRig& rig) {
    const auto& bytes = rig.p.data.badTrackImage.bytes;
    return std::string(bytes.begin(), bytes.end());
}

// A 1000-byte image with the identification and the entries given.
std::string logImage(std::string_view model, std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    // The date differs from the rig's fixed 3/7/1999, so an identification that was made anew
    // cannot pass for the one in the log.
    std::string image = identificationBytes(model, "", "1/2/1990");
    std::string list;
    for (const auto& [head, cylinder] : entries) list += entryBytes(head, cylinder);
    // The mark follows the last entry directly. Two entries of 11 bytes and the mark make 23
    // bytes.
    list += '\xFF';
    const auto empty = BadTrackImage::startupImage();
    // Fills up to 900 list bytes from the start-up image: after 23 bytes of list it takes
    // positions 113 to 989, which are 877 more.
    std::string rest(empty.begin() + 90 + static_cast<long>(list.size()), empty.begin() + 990);
    return image + list + rest + std::string(10, ' ');
}

// quitProgram leaves by an exception. It is caught here, so the test goes on and can look at what
// the quit wrote to the drives.
void quit(DataRig& rig) { EXPECT_THROW(quitProgram(rig.p), pc::ProgramExit); }

// The command file's switch-on: the log becomes active and drive 0's log is read.
void switchOn(DataRig& rig) {
    // Both flags have to be set before the reload, which goes by them; afterwards the log's name,
    // list and baseline are in place.
    rig.p.data.listFromUserFile = false;
    rig.p.data.driveLogActive = true;
    reloadDriveLog(rig.p);
}

TEST(DriveLog, ReadsTheCurrentDrivesLogAndTakesItsCountAsBaseline) {
    DataRig rig;
    const std::string log = logImage("DRIVE0", {{"1", "10"}, {"2", "20"}});
    rig.addFile('C', "LOG0.BTK", log);
    rig.p.data.listFromUserFile = true;
    switchOn(rig);
    // The whole image comes from the log, identification included, not just its list.
    EXPECT_EQ(imageText(rig), log);
    EXPECT_EQ(rig.p.data.badTrackCount, 2);
    // The count at the time of reading is kept apart from the running count, so a later write-back
    // can tell whether the list shrank.
    EXPECT_EQ(rig.p.data.logBaselineCount, 2);
    EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "LOG0.BTK");
    EXPECT_FALSE(rig.p.data.listFromUserFile);
}

TEST(DriveLog, InactiveLogIsNeitherReadNorWritten) {
    DataRig rig;
    rig.addFile('C', "LOG0.BTK", logImage("DRIVE0", {{"1", "10"}}));
    rig.p.data.listFromUserFile = true;
    // Even with the log inactive this call clears the user-file flag; what it leaves out is
    // reading the log, as the empty list below shows.
    openDriveLog(rig.p);
    EXPECT_FALSE(rig.p.data.listFromUserFile);
    EXPECT_EQ(rig.list()[0], '\xFF');
    // Puts the log's name in place by hand, so that it is the inactive state and not a missing
    // name that stops the write-back.
    std::copy_n("LOG0.BTK", 8, rig.p.data.badTrackFileName.begin());
    // A list that differs from the log, so that a write would be seen in the file.
    rig.setEntries({{"3", "3"}});
    writeBackDriveLog(rig.p);
    EXPECT_EQ(rig.file('C', "LOG0.BTK"), logImage("DRIVE0", {{"1", "10"}}));
}

TEST(DriveLog, QuitWritesBackOnlyAListThatDidNotShrinkOrComeFromTheUser) {
    struct Case {
        const char* name;
        // What happens to the list between reading the log, with its two entries, and quitting.
        std::function<void(DataRig&)> change;
        bool rewritten;
    };
    const Case cases[] = {
        {"unchanged list", [](DataRig&) {}, true},
        {"list cleared", [](DataRig& r) { clearBadTrackList(r.p.data); }, false},
        {"entry added", [](DataRig& r) {
             countBadTracks(r.p.data);
             // The fields have fixed widths, two bytes for the head and five for the cylinder,
             // padded with spaces.
             const std::array<std::uint8_t, 2> head{'3', ' '};
             const std::array<std::uint8_t, 5> cylinder{'3', '0', ' ', ' ', ' '};
             appendBadTrack(r.p.data, head, cylinder);
         }, true},
        {"user file loaded", [](DataRig& r) {
             // Three entries are more than the baseline of 2, so the count alone would allow a
             // write-back; the list must still not reach the drive's log, because it came from the
             // user's file.
             r.addFile('C', "USER.BTK", logImage("USER", {{"0", "1"}, {"0", "2"}, {"0", "3"}}));
             r.p.commands.commandMode = true;
             setBaseNames(r.p.data, "user");
             loadDataFile(r.p, FileKind::BAD_TRACKS);
         }, false},
    };
    for (const Case& c : cases) {
        DataRig rig;
        const std::string log = logImage("DRIVE0", {{"1", "10"}, {"2", "20"}});
        rig.addFile('C', "LOG0.BTK", log);
        switchOn(rig);
        c.change(rig);
        // Read before the quit, as the content that the log must have where a write-back is due.
        const std::string memory = imageText(rig);
        quit(rig);
        EXPECT_EQ(rig.file('C', "LOG0.BTK"), c.rewritten ? memory : log) << c.name;
    }
}

TEST(DriveLog, ParameterFileNamingDriveOneReadsOrCreatesItsLog) {
    // Three entries against the single one in drive 0's log, so a baseline of 3 can only come from
    // reading LOG1.BTK.
    const std::string log1 = logImage("DRIVE1", {{"3", "33"}, {"2", "22"}, {"1", "11"}});
    const auto empty = BadTrackImage::startupImage();
    const std::string created =
        identificationBytes("NEW1", "", "3/7/1999") + std::string(empty.begin() + 90, empty.end());
    struct Case {
        const char* name;
        // With nullopt the log is missing and loading the parameters has to go through the
        // identification prompt.
        std::optional<std::string> log1Before;
        std::string keys;
        std::string log1After;
        std::uint16_t baseline;
    };
    const Case cases[] = {
        {"drive 1's log is read", log1, "", log1, 3},
        {"drive 1's log is created", std::nullopt, "SNAP \"NEW1\" RET RET", created, 0},
    };
    for (const Case& c : cases) {
        DataRig rig;
        rig.addFile('C', "LOG0.BTK", logImage("DRIVE0", {{"1", "10"}}));
        if (c.log1Before) rig.addFile('C', "LOG1.BTK", *c.log1Before);
        // Drive 0's log is read first, so the parameter file makes the program change from one log
        // to another.
        switchOn(rig);
        std::string parameters(rig.p.drive.parameters.bytes.begin(), rig.p.drive.parameters.bytes.end());
        // Byte 0 is the current drive; the rest of the block stays as the rig has it.
        parameters[0] = 1;
        rig.addFile('C', "TST.DPR", parameters);
        rig.p.commands.commandMode = true;
        // Cleared so that the check below sees whether this load set it.
        rig.p.ui.selectorResult.screenDisturbed = false;
        rig.machine.type(c.keys);
        // Loading parameters is what triggers the change: the call reads or makes the log of the
        // newly named drive before it returns.
        EXPECT_EQ(loadDataFile(rig.p, FileKind::DRIVE_PARAMETERS), FileResult::DONE) << c.name;
        EXPECT_EQ(imageText(rig), c.log1After) << c.name;
        EXPECT_EQ(rig.file('C', "LOG1.BTK"), c.log1After) << c.name;
        EXPECT_EQ(rig.p.data.logBaselineCount, c.baseline) << c.name;
        EXPECT_EQ(untilNul(rig.p.data.badTrackFileName), "LOG1.BTK") << c.name;
        // An existing log is read without touching the screen, while a new one needs the prompt
        // and so reports the screen as disturbed.
        EXPECT_EQ(rig.p.ui.selectorResult.screenDisturbed, !c.log1Before) << c.name;  // the prompt's screen
        if (!c.log1Before) {
            ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
            EXPECT_EQ(rig.snapshots[0][10].substr(20, 11), "FOR DRIVE 1") << c.name;
        }
    }
}

TEST(DriveLog, LogThatCannotBeCreatedAsksUntilEscape) {
    DataRig rig;
    // Three bytes are too few for a log, so the program tries to make it again, and the read-only
    // attribute refuses that.
    rig.machine.drive('C')->addFile("LOG0.BTK", "old", pc::FileAttribute::READ_ONLY);
    rig.setEntries({{"1", "1"}});
    const std::string before = imageText(rig);
    rig.p.data.driveLogActive = true;
    // SPACE tries again and meets the same refusal, hence the second picture; ESC gives up.
    rig.machine.type("SNAP SPACE SNAP ESC");
    openDriveLog(rig.p);
    ASSERT_EQ(rig.snapshots.size(), 2u);
    for (const auto& screen : rig.snapshots) {
        EXPECT_EQ(screen[12].substr(15, 43), "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.");
        EXPECT_EQ(screen[24].substr(15, 40), "PRESS ANY KEY TO CONTINUE OR ESC TO EXIT");
    }
    // Giving up leaves the list as it was, with neither an emptied list nor the file's three bytes
    // in it.
    EXPECT_EQ(imageText(rig), before);
    EXPECT_EQ(rig.file('C', "LOG0.BTK"), "old");
}

TEST(DriveLog, ALogThatDoesNotFitIsDeletedAgainAndTheUsersLastFileStays) {
    DataRig rig;
    const std::string keep = logImage("KEEP", {{"1", "10"}});
    rig.addFile('C', "KEEP.BTK", keep);
    rig.p.commands.commandMode = true;
    setBaseNames(rig.p.data, "keep");
    // Leaves the user's file name in memory as the current one, the name that a failed log must
    // not go on to write into.
    ASSERT_EQ(loadDataFile(rig.p, FileKind::BAD_TRACKS), FileResult::DONE);
    // The drive fills up: the new log is made, but its image does not fit.
    rig.machine.drive('C')->setFreeBytes(0);
    // The two Returns answer the identification prompt with blanks; SNAP then catches the message
    // of the write that does not fit.
    rig.machine.type("RET RET SNAP SPACE");
    switchOn(rig);
    ASSERT_EQ(rig.snapshots.size(), 1u);
    EXPECT_EQ(rig.snapshots[0][15].substr(20, 26), "INSUFFICIENT STORAGE SPACE");
    EXPECT_EQ(rig.file('C', "KEEP.BTK"), keep);
    // The log was created before its image failed to fit, so its absence shows that it was deleted
    // again.
    EXPECT_EQ(rig.file('C', "LOG0.BTK"), std::nullopt);
    // Quitting has no log to write into, and leaves the user's file alone.
    quit(rig);
    EXPECT_EQ(rig.file('C', "KEEP.BTK"), keep);
    EXPECT_EQ(rig.file('C', "LOG0.BTK"), std::nullopt);
}

TEST(DriveLog, AnEmptyOrShortLogIsMadeAgainWithItsPrompt) {
    const auto empty = BadTrackImage::startupImage();
    const std::string created =
        identificationBytes("NEW0", "", "3/7/1999") + std::string(empty.begin() + 90, empty.end());
    // The two sizes are 0 bytes and 999, one byte short of a whole image: anything under 1000 is
    // not taken as a log.
    for (const std::string& left : {std::string(), logImage("OLD0", {{"1", "10"}}).substr(0, 999)}) {
        DataRig rig;
        rig.addFile('C', "LOG0.BTK", left);
        // Queued before the switch-on, because the prompt appears while the log is being opened.
        rig.machine.type("SNAP \"NEW0\" RET RET");
        switchOn(rig);
        ASSERT_EQ(rig.snapshots.size(), 1u) << left.size() << " bytes";
        EXPECT_EQ(rig.snapshots[0][10].substr(20, 11), "FOR DRIVE 0") << left.size() << " bytes";
        // The old entry and the OLD0 identification are gone from the file: nothing is saved from
        // a log that is too short.
        EXPECT_EQ(rig.file('C', "LOG0.BTK"), created) << left.size() << " bytes";
        EXPECT_EQ(imageText(rig), created) << left.size() << " bytes";
    }
}

TEST(DriveLog, ALogThatCannotBeOpenedOrReadIsNeverMadeAnewNorWrittenOver) {
    struct Case {
        const char* name;
        // The store call that fails. The log itself is whole, so the program has to tell a failed
        // call from a missing or short log, which it would make again.
        pc::StoreCall call;
        std::uint16_t error;
        std::string keys;
        bool readOnRetry;  // the key after the message tries again, and the log is then read
    };
    const Case cases[] = {
        {"open fails", pc::StoreCall::OPEN, dos_error::ACCESS_DENIED, "SNAP ESC", false},
        {"too many open files", pc::StoreCall::OPEN, dos_error::TOO_MANY_OPEN_FILES, "SNAP ESC", false},
        {"read fails", pc::StoreCall::READ, dos_error::ACCESS_DENIED, "SNAP ESC", false},
        {"read fails, then works", pc::StoreCall::READ, dos_error::ACCESS_DENIED, "SNAP SPACE", true},
    };
    const std::string log = logImage("DRIVE0", {{"1", "10"}, {"2", "20"}});
    for (const Case& c : cases) {
        DataRig rig;
        rig.addFile('C', "LOG0.BTK", log);
        // A list that is not in the log, so a read that did happen would be seen in memory.
        rig.setEntries({{"5", "5"}});
        const std::string before = imageText(rig);
        // The failure is used up by one call, which is why SPACE in the last case finds a log that
        // can be read.
        rig.machine.drive('C')->failCall(c.call, 1, c.error);
        rig.machine.type(c.keys);
        switchOn(rig);
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        EXPECT_EQ(rig.snapshots[0][12].substr(15, 43), "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.") << c.name;
        EXPECT_EQ(rig.snapshots[0][24].substr(15, 40), "PRESS ANY KEY TO CONTINUE OR ESC TO EXIT") << c.name;
        if (c.readOnRetry) {
            // The retry reads the log that is there and does not ask for a new identification.
            EXPECT_EQ(imageText(rig), log) << c.name;
            continue;
        }
        // Compares from byte 90 on, so the identification is left out of the check.
        EXPECT_EQ(imageText(rig).substr(90), before.substr(90)) << c.name;  // the list in memory stays
        // More tracks than the log held, and a quit: the log is still not written over.
        rig.setEntries({{"5", "5"}, {"6", "6"}, {"7", "7"}});
        quit(rig);
        EXPECT_EQ(rig.file('C', "LOG0.BTK"), log) << c.name;
    }
}

TEST(DriveLog, AWriteBackThatFailsLeavesTheLogAndSaysSo) {
    struct Case {
        const char* name;
        pc::StoreCall call;
        // Together with the call this decides the message: access denied gives the drive error at
        // any of the three calls, while NO_MORE_FILES at the write is reported as a lack of space.
        std::uint16_t error;
        const char* message;
    };
    const Case cases[] = {
        {"open fails", pc::StoreCall::OPEN, dos_error::ACCESS_DENIED, "DRIVE ACCESS ERROR"},
        {"write fails", pc::StoreCall::WRITE, dos_error::ACCESS_DENIED, "DRIVE ACCESS ERROR"},
        {"write finds the disk full", pc::StoreCall::WRITE, dos_error::NO_MORE_FILES, "INSUFFICIENT STORAGE SPACE"},
        {"close fails", pc::StoreCall::CLOSE, dos_error::ACCESS_DENIED, "DRIVE ACCESS ERROR"},
    };
    const std::string log = logImage("DRIVE0", {{"1", "10"}});
    for (const Case& c : cases) {
        DataRig rig;
        rig.addFile('C', "LOG0.BTK", log);
        switchOn(rig);
        // Makes memory longer than the log's one entry, so the write-back is due and a partly done
        // one would change the file.
        rig.setEntries({{"1", "10"}, {"2", "20"}});
        // Set after the switch-on, or reading the log would already use up the failing open or
        // close.
        rig.machine.drive('C')->failCall(c.call, 1, c.error);
        rig.machine.type("SNAP SPACE");
        // Called directly instead of through a quit, so the message it shows can be looked at
        // afterwards.
        writeBackDriveLog(rig.p);
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        EXPECT_EQ(rig.snapshots[0][15].substr(20, std::string_view(c.message).size()), c.message) << c.name;
        // The log keeps its old bytes even where the write had succeeded and the close failed.
        EXPECT_EQ(rig.file('C', "LOG0.BTK"), log) << c.name;
    }
}

TEST(DriveLog, WriteBackOpensTheWholeNameNotItsFirstFifteenBytes) {
    DataRig rig;
    rig.machine.drive('B')->addDirectory("SUB");
    rig.addFile('B', "SUB\\ABCDEFGH.BTK", std::string(1000, 'o'));
    // A neighbour whose name is that of the log less its last letter, so a shortened name could
    // hit it.
    rig.addFile('B', "SUB\\ABCDEFGH.BT", "must stay");
    rig.p.data.driveLogActive = true;
    // Drive, directory and file name make 18 characters, more than the fifteen that the test's
    // name speaks of.
    const std::string_view name = "b:SUB\\ABCDEFGH.BTK";
    std::copy(name.begin(), name.end(), rig.p.data.badTrackFileName.begin());
    writeBackDriveLog(rig.p);
    EXPECT_EQ(rig.file('B', "SUB\\ABCDEFGH.BTK"), imageText(rig));
    EXPECT_EQ(rig.file('B', "SUB\\ABCDEFGH.BT"), "must stay");
}

TEST(Archive, EachAppendAddsOneWholeImage) {
    DataRig rig;
    rig.setEntries({{"1", "1"}});
    // Damages the line end that closes the identification, at bytes 88 and 89; the append has to
    // put the CR LF back in memory before it writes.
    rig.p.data.badTrackImage.bytes[88] = 'x';
    appendArchive(rig.p);
    const std::string first = imageText(rig);
    EXPECT_EQ(first.substr(88, 2), "\r\n");
    EXPECT_EQ(rig.file('B', "ARCHV.BTK"), first);
    // A different list, so the second record cannot be mistaken for a copy of the first.
    rig.setEntries({{"2", "2"}, {"3", "3"}});
    appendArchive(rig.p);
    // The file is now 2000 bytes, with the first record unchanged in front of the second.
    EXPECT_EQ(rig.file('B', "ARCHV.BTK"), first + imageText(rig));
}

// A close that fails is reported, also where the record was put in place before it failed (the
// host's directory sync after the rename); the retry the message offers leaves it there once.
TEST(Archive, ARetryAfterAFailedCloseHoldsTheRecordOnce) {
    using When = pc::MemoryFileStore::ClosingFailure;
    struct Case {
        const char* name;
        // Chooses between appending to a 1000-byte archive and creating one.
        bool archiveThere;
        // AFTER_CHANGES reports the failure when the record is already in the file, BEFORE_CHANGES
        // when it is not. The program sees a failed close both times, and a retry has to end with
        // the same bytes.
        When when;
    };
    const std::string old(1000, 'a');
    const Case cases[] = {
        {"appended, then the close fails", true, When::AFTER_CHANGES},
        {"created, then the close fails", false, When::AFTER_CHANGES},
        {"the close fails before the record lasts", true, When::BEFORE_CHANGES},
    };
    for (const Case& c : cases) {
        DataRig rig;
        if (c.archiveThere) rig.addFile('B', "ARCHV.BTK", old);
        rig.machine.drive('B')->failCall(pc::StoreCall::CLOSE, 1, dos_error::ACCESS_DENIED, c.when);
        // SPACE accepts the retry; no further key is queued, so the second attempt has to succeed
        // without a message.
        rig.machine.type("SNAP SPACE");
        appendArchive(rig.p);
        ASSERT_EQ(rig.snapshots.size(), 1u) << c.name;
        EXPECT_EQ(rig.snapshots[0][20].substr(15, 39), "ERROR WRITING TO DRIVE B.  CHECK DRIVE.") << c.name;
        // 2000 bytes where an archive was there and 1000 where not. Appending again blindly after
        // AFTER_CHANGES would leave one record too many.
        EXPECT_EQ(rig.file('B', "ARCHV.BTK"), (c.archiveThere ? old : "") + imageText(rig)) << c.name;
        EXPECT_TRUE(rig.machine.keys().exhausted()) << c.name;
    }
}

TEST(Archive, FailuresAskAndLeaveTheArchiveWhole) {
    struct Case {
        const char* name;
        // Held per case because the set of drives is fixed when the rig is built, before setUp can
        // run.
        TestMachineOptions options;
        std::function<void(DataRig&)> setUp;
        std::string keys;
        const char* message;  // at row 20, column 15
        std::optional<std::string> archiveAfter;
    };
    TestMachineOptions noDriveB;
    // Leaves drives A and C, so that the archive's drive has no directory at all.
    noDriveB.dosDrives = {true, false, true, false};
    // Makes one call of the given kind on drive B fail with access denied.
    const auto failB = [](DataRig& r, pc::StoreCall call) { r.machine.drive('B')->failCall(call, 1, dos_error::ACCESS_DENIED); };
    const std::string old(1000, 'a');
    const Case cases[] = {
        {"no drive B", noDriveB, [](DataRig&) {}, "SNAP SPACE SNAP ESC",
         "ERROR WRITING TO DRIVE B.  CHECK DRIVE.", std::nullopt},
        {"full drive B", {}, [](DataRig& r) { r.machine.drive('B')->setFreeBytes(999); }, "SNAP SPACE",
         "INSUFFICENT DISK SPACE FOR SAVE.", std::nullopt},
        {"read-only archive", {}, [&](DataRig& r) { r.machine.drive('B')->addFile("ARCHV.BTK", old, pc::FileAttribute::READ_ONLY); },
         "SNAP ESC", "ERROR WRITING TO DRIVE B.  CHECK DRIVE.", old},
        {"write cut short", {}, [&](DataRig& r) { r.addFile('B', "ARCHV.BTK", old); r.dos.writeLimit = 300; },
         "SNAP ESC", "ERROR WRITING TO DRIVE B.  CHECK DRIVE.", old},
        {"archive cannot be created", {}, [](DataRig& r) { r.dos.createError = dos_error::ACCESS_DENIED; },
         "SNAP SPACE SNAP ESC", "UNABLE TO CREATE FILE.  PLEASE CHECK DRIVE.", std::nullopt},
        // The record is not appended until the close has made it last; an end the host cannot tell
        // is no place to write it.
        {"close fails", {}, [&](DataRig& r) { r.addFile('B', "ARCHV.BTK", old); failB(r, pc::StoreCall::CLOSE); },
         "SNAP ESC", "ERROR WRITING TO DRIVE B.  CHECK DRIVE.", old},
        {"length unknown", {}, [&](DataRig& r) { r.addFile('B', "ARCHV.BTK", old); failB(r, pc::StoreCall::LENGTH); },
         "SNAP ESC", "ERROR WRITING TO DRIVE B.  CHECK DRIVE.", old},
    };
    for (const Case& c : cases) {
        DataRig rig(c.options);
        c.setUp(rig);
        // The cursor position is set both in the program's record and on the video side, so that
        // its return to row 3, column 9 can be checked after the message.
        rig.p.ui.screen.cursorRow = 3;
        rig.p.ui.screen.cursorColumn = 9;
        rig.p.platform.video.setCursor(0, {3, 9});
        rig.machine.type(c.keys);
        appendArchive(rig.p);
        ASSERT_FALSE(rig.snapshots.empty()) << c.name;
        // A script with SPACE before ESC gives two pictures, one for each attempt, and both must
        // carry the message. A full drive ends after a single key, without a second attempt.
        for (const auto& screen : rig.snapshots) {
            EXPECT_EQ(screen[20].substr(15, std::string_view(c.message).size()), c.message) << c.name;
        }
        // Both message rows are blank again over 61 columns, from column 15 to column 75.
        EXPECT_EQ(rig.text(20, 15, 61), std::string(61, ' ')) << c.name;
        EXPECT_EQ(rig.text(21, 15, 61), std::string(61, ' ')) << c.name;
        EXPECT_EQ(rig.machine.cursor().row, 3) << c.name;
        EXPECT_EQ(rig.machine.cursor().column, 9) << c.name;
        // In the case without drive B the pointer is null and there is no archive to look at.
        if (rig.machine.drive('B')) {
            // With a write limit of 300 the archive must still be the old 1000 bytes, not 1300: a
            // record is there whole or not at all.
            EXPECT_EQ(rig.file('B', "ARCHV.BTK"), c.archiveAfter) << c.name;
        }
        // No key is left over, so the program asked exactly as often as the script answers.
        EXPECT_TRUE(rig.machine.keys().exhausted()) << c.name;
    }
}

}  // namespace
}  // namespace korvel::testing
