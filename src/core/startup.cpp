/*
 * Brings the program from its entry to the main menu. startProgram turns the command tail into
 * options, has startUpQuietly set up the display, drive tables, defaults and help text, then runs
 * any commands from the tail and enters the menu for good. The order matters because later steps
 * read what earlier ones stored: the display choice needs the configuration, and the derived
 * attributes need the final colours.
 */
#include "core/startup.h"

#include "commands/run_commands.h"
#include "core/config_file.h"
#include "core/display_selection.h"
#include "core/main_menu.h"
#include "core/program.h"
#include "data/bad_track_list.h"
#include "drive/drive_control.h"
#include "drive/drive_parameters.h"
#include "drive/format_sector_table.h"
#include "drive/parameter_tables.h"
#include "help/help_loader.h"
#include "ui/screen_output.h"

namespace korvel {
namespace {

// Where the BIOS keeps the value last written to the adapter's mode-select register.
constexpr FarPointer MODE_SELECT_VALUE_ADDRESS{0x0000, 0x0465};

}  // namespace

void showTitleScreen(ScreenContext& s) {
    clearScreen(s);
    printAt(s, 3, 20, "           KORVEL$");
    printAt(s, 4, 20, "A Hard Disk Preparation Utility$");
    printAt(s, 24, 20, "PRESS ANY KEY TO CONTINUE.$");
    s.keyboard.readKey();
}

void chooseDisplay(Program& p) {
    // The monochrome set-up supplies the scheme for config.txt's adapter choice 1, where
    // selectDisplay changes only the ports and segment.
    setMonochromeDisplay(p.ui);
    selectDisplay(p);
}

void takeColourScheme(UiRecords& ui, MemoryService& memory) {
    // These are copies, so a later change to ui.colours does not reach them until this function
    // runs again.
    ui.screen.boxAttribute = ui.colours.menuBox;
    ui.screen.directTextAttribute = ui.colours.normalText;
    // 0000:0465 is the same byte as 0040:0065 in the BIOS data area, since 0x40 * 16 + 0x65 =
    // 0x465.
    ui.screen.modeSelectValue = memory.readByte(MODE_SELECT_VALUE_ADDRESS);
}

void setStartupDefaults(Program& p) {
    p.platform.video.selectPage(DISPLAY_PAGE);
    p.core.activeFunction = functionNumber(MainMenuItem::PARAMETERS);

    // The quick test starts off; its normal counts are those config.txt left.
    p.drive.quickTest.on = false;
    p.drive.quickTest.normalFormatCount = p.drive.parameters.formatCount();
    p.drive.quickTest.normalVerifiesPerFormat = p.drive.parameters.verifiesPerFormat();
    p.data.listFromUserFile = false;
    p.data.driveLogActive = false;
    clearBadTrackList(p.data);
    p.engine.errorTrackList = emptyErrorTrackList();
}

void resetBothDrives(DriveContext& d) {
    // Both drives are reset whatever the drive count says.
    d.drive.biosDrive = biosDriveNumber(1);
    resetDrive(d);
    d.drive.biosDrive = biosDriveNumber(0);
    resetDrive(d);
}

void clearRunState(Program& p) {
    p.engine.run.phase = RunPhase::PHASE_TEST;
    p.engine.run.lastStatus = 0;
    p.engine.run.verifyPass = 0;
    p.core.activeFunction = functionNumber(MainMenuItem::PARAMETERS);
    clearBadTrackList(p.data);
    // clearBadTrackList rewrites only the list's text, so the count has to be zeroed separately to
    // agree with it.
    p.data.badTrackCount = 0;
}

void startUpQuietly(Program& p, const StartupOptions& options) {
    p.core.defaultDrive = p.platform.dos.defaultDrive();
    if (options.readConfig) {
        // Starting from a fresh record keeps values of an earlier start-up from surviving where
        // config.txt sets none. Without readConfig the record stays as the caller left it, and
        // chooseDisplay still consults it.
        p.core.startupConfig = StartupConfig{};
        readStartupConfig(p);
    }
    chooseDisplay(p);
    // The caller's scheme must go in after chooseDisplay, which sets its own, and before
    // takeColourScheme, which derives attributes from it.
    if (options.colours != nullptr) p.ui.colours = *options.colours;
    takeColourScheme(p.ui, p.platform.memory);
    {
        // The object needs a name and this block: it holds the tables until the closing brace,
        // after loadStartupParameters. A nameless temporary would give them up on its own line.
        const StartupTablesTakeOver takeOver(p);
        buildFormatSectorTable(p.drive);
        setStartupDefaults(p);
        loadStartupParameters(p);
    }
    if (options.loadHelp) {
        loadHelpText(p);
        indexHelpAnchors(p);
    }
    if (options.showTitle) showTitleScreen(p);
    if (options.resetDrives) resetBothDrives(p);
    clearRunState(p);
}

void startProgram(Program& p) {
    p.core.commandTail = p.platform.programSegment.commandTail();
    // Byte 0 of the tail is its length, so the command text starts at position 1.
    p.commands.tailPosition = 1;
    const std::uint8_t tailLength = p.core.commandTail[0];
    StartupOptions options;
    options.readConfig = true;
    options.loadHelp = true;
    // Only a tail of at most one character shows the title; one character still runs the commands.
    options.showTitle = tailLength <= 1;
    options.resetDrives = true;
    startUpQuietly(p, options);

    if (tailLength != 0) {
        clearScreen(p);
        p.commands.commandMode = true;
        runCommands(p);
        p.commands.commandMode = false;
    }
    runMainMenu(p);
}

}  // namespace korvel
