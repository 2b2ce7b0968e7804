// The built program, headless: the three kinds of data file saved under a new name, the program
// quit and started again, the files loaded, and the same parameters, list and identification
// shown on the screens.
#include <gtest/gtest.h>

#include <string>

#include "support/korvel_process.h"

namespace korvel {
namespace {

TEST(DataFilesHeadless, SavedFilesLoadIntoANewRunWithTheSameValues) {
    TemporaryMachine machine;
    TemporaryDirectory driveC;

    // Formats per pass 5, two bad tracks, then SAVE: name "keep", the three kinds, the new
    // .BTK file's identification; then quit.
    const KorvelRun saving = runKorvel(
        {.machine = machine.path(),
         .keys = "RET F1 F6 \"5\" RET ESC "
                 "F2 F1 \"3,120\" RET \"1,7\" RET SNAP ESC "
                 "F4 F4 \"keep\" RET F1 \"MOD1\" RET \"SER2\" RET F2 F3 SNAP ESC F8",
         .workingDirectory = driveC.path()});
    ASSERT_EQ(saving.exitStatus, 0) << saving.standardError;
    ASSERT_GE(saving.screens.size(), 2u) << saving.screenError;
    // The entries typed on the bad-track screen stand in its first column as they were typed.
    EXPECT_EQ(saving.screens[0].text(13, 4, 6), "3  120");
    EXPECT_EQ(saving.screens[0].text(14, 4, 6), "1  7  ");
    EXPECT_EQ(saving.screens[1].text(15, 20, 27), "FILE WAS SAVED SUCCESSFULLY");
    EXPECT_EQ(driveC.read("KEEP.BTK").size(), 1000u);
    EXPECT_EQ(driveC.read("KEEP.DPR").size(), 40u);
    EXPECT_EQ(driveC.read("KEEP.ELG").size(), 900u);

    // A new run: LOAD the three under the same name, then look at the bad-track and parameter
    // screens.
    const KorvelRun loading = runKorvel(
        {.machine = machine.path(),
         .keys = "RET F3 F4 \"keep\" RET F1 F2 F3 SNAP ESC F2 SNAP ESC F1 SNAP ESC F8",
         .workingDirectory = driveC.path()});
    ASSERT_EQ(loading.exitStatus, 0) << loading.standardError;
    ASSERT_GE(loading.screens.size(), 3u) << loading.screenError;
    EXPECT_EQ(loading.screens[0].text(15, 20, 28), "FILE WAS LOADED SUCCESSFULLY");

    const host::ScreenRecord& badTracks = loading.screens[1];
    EXPECT_EQ(badTracks.text(0, 22, 20), "ENTER BAD TRACK DATA");
    EXPECT_EQ(badTracks.text(4, 5, 8), "keep.BTK");
    EXPECT_EQ(badTracks.text(4, 52, 10), "MOD1      ");
    EXPECT_EQ(badTracks.text(6, 52, 10), "SER2      ");
    EXPECT_NE(badTracks.text(1, 55, 10), std::string(10, ' '));  // the date of creation
    EXPECT_EQ(badTracks.text(13, 4, 6), "3  120");
    EXPECT_EQ(badTracks.text(14, 4, 6), "1  7  ");
    EXPECT_EQ(badTracks.text(15, 4, 6), "      ");

    const host::ScreenRecord& parameters = loading.screens[2];
    EXPECT_EQ(parameters.text(1, 26, 25), "DISPLAY/MODIFY PARAMETERS");
    EXPECT_EQ(parameters.text(9, 31, 3), "5  ");
}

}  // namespace
}  // namespace korvel
