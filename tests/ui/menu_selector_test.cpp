/*
 * Feeds scripted keys to the menu selector and checks the result it leaves, the highlight, the
 * screen and the drive state that hot keys change. A test calls open to draw a menu and place the
 * cursor, then select to run the scan; open records the layout, by which select picks the
 * parameter screen's selector or the general one with that menu's keys. Most tests share the
 * fixture's program p, so each round reopens its menu and sets afresh the values it depends on.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_menu.h"
#include "data/drive_switch.h"
#include "drive/drive_hot_keys.h"
#include "drive/drive_parameters.h"
#include "drive/parameter_screen.h"
#include "drive/parameter_tables.h"
#include "engine/perform_test.h"
#include "engine/results_display.h"
#include "platform/pc/program_exit.h"
#include "ui/menu_selector.h"
#include "ui/menus.h"
#include "ui/ui_fixture.h"

namespace korvel {
namespace {

// The main-menu functions that own each menu.
constexpr std::uint8_t PARAMETERS = functionNumber(MainMenuItem::PARAMETERS);
constexpr std::uint8_t BAD_TRACKS = functionNumber(MainMenuItem::BAD_TRACK_DATA);
constexpr std::uint8_t LOAD = functionNumber(MainMenuItem::LOAD_FILES);
constexpr std::uint8_t SAVE = functionNumber(MainMenuItem::SAVE_FILES);
constexpr std::uint8_t PERFORM_TEST = functionNumber(MainMenuItem::PERFORM_TEST);
constexpr std::uint8_t RESULTS = functionNumber(MainMenuItem::DISPLAY_RESULTS);

// Thirteen characters long, so a prompt starting at column 7 leaves the cursor at column 20.
constexpr std::string_view ENTER_DATA = "ENTER DATA : ";

class MenuSelector : public UiTest {
protected:
    MenuSelector() {
        // Held while the parameters load and released at the end of the constructor, so it is no
        // longer in force when a test body runs.
        const StartupTablesTakeOver takeOver(p);
        loadStartupParameters(p);
    }

    // A screen's set-up before it scans: its menu drawn, the cursor on the current item.
    void open(const MenuLayout& layout, std::uint8_t function, std::uint8_t item = 0) {
        p.core.activeFunction = function;
        setMenu(p, layout);
        screen = &layout;
        // Set between setMenu and drawMenu: drawMenu highlights the current item, so a later
        // change would leave the highlight on another row.
        p.ui.menu.currentItem = item;
        clearScreen(p);
        drawMenu(p);
        // Items stand on consecutive rows from the menu's first: on the parameter menu, which
        // starts at row 4, item 3 is on row 7.
        p.ui.screen.cursorRow = static_cast<std::uint8_t>(layout.firstRow + item);
        p.ui.screen.cursorColumn = layout.itemColumn;
        setCursor(p);
    }

    // Runs the selector over the keys; false when it was still waiting once they ran out.
    bool select(std::string_view keys) {
        // Keys are queued before the selector starts. It needs open to have run, since `screen` is
        // null until then.
        machine.type(keys);
        try {
            // Layouts are told apart by address. The parameter screen has a selector of its own,
            // which takes that screen's log steps instead of a key set.
            if (screen == &PARAMETER_MENU) {
                runParameterSelector(p, PARAMETER_SCREEN_LOG_STEPS);
            } else {
                runSelector(p, keysOf(*screen));
            }
        } catch (const pc::ProgramExit&) {
            return false;
        }
        return true;
    }

    // The keys each screen hands the selector with its menu (the parameter screen's above).
    static const SelectorKeys& keysOf(const MenuLayout& layout) {
        // This compares addresses too, so a copy of a layout would be given the common keys. The
        // load, save and bad-track menus get those on purpose.
        if (&layout == &MAIN_MENU) return MAIN_MENU_KEYS;
        if (&layout == &PERFORM_TEST_MENU) return TEST_MENU_KEYS;
        if (&layout == &RESULTS_MENU) return RESULTS_KEYS;
        return COMMON_SELECTOR_KEYS;
    }
    const MenuLayout* screen = nullptr;

    // Exactly the current item is highlighted.
    void expectHighlight(std::uint8_t current) {
        const MenuDefinition& menu = p.ui.menu;
        // A menu without an item table has nothing to highlight, so there is nothing to check.
        if (menu.itemTable.empty()) return;
        // lastItem is the index of the last item, not a count, hence the inclusive bound.
        for (unsigned item = 0; item <= menu.lastItem; ++item) {
            EXPECT_EQ(machine.attribute(menu.firstRow + item, menu.itemColumn),
                      item == current ? TEST_COLOURS.highlight : TEST_COLOURS.normalText)
                << "item " << item;
        }
    }

    // Puts one entry in the bad-track list.
    void listOneTrack() {
        // Head 3, cylinder 12 in an 11-byte slot: the head starts at byte 0, the cylinder at byte
        // 4, and the end mark stands where the next slot's head would be. The count is kept in
        // step by hand.
        auto list = p.data.badTrackList();
        list[0] = '3';
        list[1] = ' ';
        list[4] = '1';
        list[5] = '2';
        list[11] = LIST_END_MARK;
        p.data.badTrackCount = 1;
    }
};

TEST_F(MenuSelector, DrawMenuDrawsItemsAndTheirBox) {
    struct Case {
        const MenuLayout* layout;
        std::uint8_t function;
        std::uint8_t top, left, bottom, right;
        std::string_view lastItemText;
    };
    const Case cases[] = {
        {&MAIN_MENU, PARAMETERS, 8, 10, 17, 57, "F8    QUIT"},
        {&PERFORM_TEST_MENU, PERFORM_TEST, 3, 24, 9, 52, "F5   FORMAT & R/W TEST"},
        {&LOAD_MENU, LOAD, 8, 18, 13, 51, "F4   DISPLAY/CHANGE FILENAME"},
        {&BAD_TRACK_MENU, BAD_TRACKS, 2, 20, 6, 43, "F3    ADD DATA"},
        // The parameter screen's box also encloses the values.
        {&PARAMETER_MENU, PARAMETERS, 3, 5, 18, 73, "F14 CURRENT TABLE NO. (1-15) :"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu titled " << c.layout->title);
        // Item 1 rather than the default 0, so the highlight check shows that drawMenu follows the
        // current item.
        open(*c.layout, c.function, 1);
        // Each entry is row, column and the single-line box corner of code page 437 expected
        // there.
        const std::uint8_t corners[][3] = {{c.top, c.left, 0xDA}, {c.top, c.right, 0xBF},
                                           {c.bottom, c.left, 0xC0}, {c.bottom, c.right, 0xD9}};
        for (const auto& corner : corners) {
            EXPECT_EQ(static_cast<std::uint8_t>(machine.text(corner[0], corner[1], 1)[0]), corner[2])
                << "corner " << int{corner[0]} << "," << int{corner[1]};
            EXPECT_EQ(machine.attribute(corner[0], corner[1]), TEST_COLOURS.menuBox);
        }
        // The last item sits on the row above the bottom border, two columns in from the left one.
        // The extra blank compared after it catches a longer text.
        EXPECT_EQ(machine.text(c.bottom - 1u, c.left + 2u, c.lastItemText.size() + 1),
                  std::string(c.lastItemText) + " ");
        expectHighlight(1);
    }
    // The value labels stand on the rows of F4 and F5.
    EXPECT_EQ(machine.text(7, 35, 27), "ROM VALUE:    ACTIVE VALUE:");
    // This relies on the parameter menu being the last case, as it is still on the screen. Its
    // items start at row 4, so rows 7 and 8 hold F4 and F5, and row 9 must be blank.
    EXPECT_EQ(machine.text(8, 35, 27), "ROM VALUE:    ACTIVE VALUE:");
    EXPECT_EQ(machine.text(9, 35, 27), std::string(27, ' '));
}

TEST_F(MenuSelector, KeysChooseMoveOrAskForARescanPerMenu) {
    struct Case {
        const MenuLayout* layout;
        std::uint8_t function;
        std::uint8_t start;
        std::string_view keys;
        std::uint8_t key;  // checked unless the result is a rescan
        std::uint8_t current;
        bool rescan = false;
        bool directChoice = false;
    };
    // Moves wrap around: on the main menu's eight items DOWN from 7 gives 0 and UP from 0 gives 7.
    // A function key returns the item's index, so F3 gives 2; on the main menu it is a direct
    // choice that leaves the highlight on 5, on the other menus it moves the highlight. A function
    // key past the last item, such as F9 on the main menu or F5 on the load menu, asks for a
    // rescan.
    const Case cases[] = {
        {&MAIN_MENU, PARAMETERS, 0, "DOWN RET", 0x0D, 1},
        {&MAIN_MENU, PARAMETERS, 7, "DOWN RET", 0x0D, 0},
        {&MAIN_MENU, PARAMETERS, 0, "UP RET", 0x0D, 7},
        {&MAIN_MENU, PARAMETERS, 0, "ESC", 0x1B, 0},
        {&MAIN_MENU, PARAMETERS, 5, "F3", 2, 5, false, true},  // the highlight stays
        {&MAIN_MENU, PARAMETERS, 0, "F8", 7, 0, false, true},
        {&MAIN_MENU, PARAMETERS, 0, "F9", 0, 0, true},
        {&MAIN_MENU, PARAMETERS, 0, "F10", 0, 0, true},
        {&MAIN_MENU, PARAMETERS, 0, "S-F1", 0, 0, true},
        {&MAIN_MENU, PARAMETERS, 0, "HOME", 0, 0, true},
        {&MAIN_MENU, PARAMETERS, 2, R"("x" "5" SPACE "H" "h" ALT-X ALT-B ALT-D TAB RET)", 0x0D, 2},
        {&LOAD_MENU, LOAD, 0, "F3", 2, 2},
        {&LOAD_MENU, LOAD, 1, "F5", 0, 1, true},
        {&LOAD_MENU, LOAD, 1, "F1", 0, 0},
        {&LOAD_MENU, LOAD, 3, "DOWN RET", 0x0D, 0},
        {&LOAD_MENU, LOAD, 0, "UP UP ESC", 0x1B, 2},
        {&LOAD_MENU, LOAD, 0, "S-F1", 0, 0, true},
        {&LOAD_MENU, LOAD, 2, R"(HOME PGDN DEL LEFT ALT-S ALT-D ALT-B "7" RET)", 0x0D, 2},
        {&SAVE_MENU, SAVE, 0, "F4", 3, 3},
        {&BAD_TRACK_MENU, BAD_TRACKS, 0, "F3", 2, 2},
        {&BAD_TRACK_MENU, BAD_TRACKS, 0, "F4", 0, 0, true},
        {&PERFORM_TEST_MENU, PERFORM_TEST, 0, "F5", 4, 4},
        {&PERFORM_TEST_MENU, PERFORM_TEST, 0, "F6", 0, 0, true},
        {&PERFORM_TEST_MENU, PERFORM_TEST, 4, "DOWN DOWN RET", 0x0D, 1},
        // The results display: only ESC and H act.
        {&RESULTS_MENU, RESULTS, 0, R"(F1 F9 DOWN RET UP "x" "H" ESC)", 0x1B, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu " << c.layout->title << " from item " << int{c.start}
                                        << " keys " << c.keys);
        open(*c.layout, c.function, c.start);
        // Fatal, because the results checked below mean nothing if the selector never returned.
        ASSERT_TRUE(select(c.keys)) << "still waiting for a key";
        const SelectorResult& result = p.ui.selectorResult;
        EXPECT_EQ(result.rescan, c.rescan);
        EXPECT_EQ(result.directChoice, c.directChoice);
        // Several scripts press ALT-B, so this also shows that it leaves the list alone on those
        // menus.
        EXPECT_FALSE(result.listCleared);
        EXPECT_FALSE(result.screenDisturbed);
        if (!c.rescan) {
            // A rescan carries no meaningful key, so the table's 0 is not compared for one.
            EXPECT_EQ(result.key, c.key);
        }
        EXPECT_EQ(p.ui.menu.currentItem, c.current);
        expectHighlight(c.current);
    }
}

TEST_F(MenuSelector, AltBEmptiesTheBadTrackListOnlyOnThePerformTestMenu) {
    struct Case {
        const MenuLayout* layout;
        std::uint8_t function;
        bool cleared;
    };
    // The second case shows the main menu with the perform-test function active: nothing is
    // cleared, so the menu being scanned decides, not the active function alone.
    const Case cases[] = {{&PERFORM_TEST_MENU, PERFORM_TEST, true},
                          {&MAIN_MENU, PERFORM_TEST, false},
                          {&LOAD_MENU, LOAD, false},
                          {&BAD_TRACK_MENU, BAD_TRACKS, false},
                          {&RESULTS_MENU, RESULTS, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu " << c.layout->title);
        // Refilled for each menu, since the first case empties the list.
        listOneTrack();
        open(*c.layout, c.function);
        // Where ALT-B clears the list it also ends the scan by itself; elsewhere the scan goes on,
        // and ESC is needed to get back.
        ASSERT_TRUE(select(c.cleared ? "ALT-B" : "ALT-B ESC"));
        const auto list = p.data.badTrackList();
        EXPECT_EQ(p.ui.selectorResult.listCleared, c.cleared);
        EXPECT_EQ(list[0], c.cleared ? LIST_END_MARK : '3');
        // After clearing, the end mark is in the first byte and a zero in the second, with the
        // count at 0.
        EXPECT_EQ(list[1], c.cleared ? 0x00 : ' ');
        EXPECT_EQ(p.data.badTrackCount, c.cleared ? 0 : 1);
    }
    // The next scan does not report the emptied list again.
    open(PERFORM_TEST_MENU, PERFORM_TEST);
    ASSERT_TRUE(select("RET"));
    EXPECT_FALSE(p.ui.selectorResult.listCleared);
}

TEST_F(MenuSelector, HotKeysActOnTheirMenusAndNotOnTheResultsDisplay) {
    struct Case {
        const MenuLayout* layout;
        std::uint8_t function;
        bool quickTestSwitches;  // Alt-T
        bool archiveWritten;     // Alt-S
        bool tableRewritten;     // Alt-C makes the working parameters active
        bool countsShown;        // the screen shows the quick test's new counts
    };
    // ALT-S writes the archive from the main menu alone among these four, and ALT-T redraws the
    // screen on the perform-test menu alone, where the counts are visible.
    const Case cases[] = {
        // The main menu while the parameter screen is the function last run: nothing of that
        // screen's is drawn, and Alt-D does nothing.
        {&MAIN_MENU, PARAMETERS, true, true, true, false},
        {&LOAD_MENU, LOAD, true, false, true, false},
        {&PERFORM_TEST_MENU, PERFORM_TEST, true, false, true, true},
        {&RESULTS_MENU, RESULTS, false, false, false, false},
    };
    pc::MemoryFileStore& floppy = *machine.drive('B');
    const auto archiveBytes = [&floppy] {
        const std::optional<std::string> archive = floppy.text("ARCHV.BTK");
        // A file that does not exist yet counts as 0 bytes, so the first write can be measured
        // like a later one.
        return archive ? archive->size() : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << int{c.function});
        open(*c.layout, c.function);
        p.drive.quickTest.on = false;
        // Taken anew each round because the archive stays on the floppy between cases; one ALT-S
        // adds 1000 bytes to it.
        const std::size_t archived = archiveBytes();
        const std::uint8_t activeHeads = p.drive.activeTables[0].heads();
        // With 9 heads in the working parameters, the active table shows whether ALT-C copied
        // them: it reads 9 afterwards or keeps its earlier count.
        p.drive.parameters.setHeads(9);  // a working value not yet active
        p.drive.parameters.setCylinders(999);  // not the saved value, which Alt-D would put back
        std::vector<std::string> before;
        // All 25 rows are kept after the menu is drawn and before any key is read, so a difference
        // later comes from the hot keys.
        for (unsigned r = 0; r < 25; ++r) before.push_back(row(r));
        const CursorPosition cursor = machine.cursor();
        // ESC comes last to end the scan, as none of the four hot keys before it does so on these
        // menus.
        ASSERT_TRUE(select("ALT-T ALT-S ALT-C ALT-D ESC"));
        EXPECT_EQ(p.ui.selectorResult.key, 0x1B);
        EXPECT_EQ(p.drive.quickTest.on, c.quickTestSwitches);
        EXPECT_EQ(archiveBytes(), archived + (c.archiveWritten ? 1000 : 0));
        EXPECT_EQ(p.drive.activeTables[0].heads(), c.tableRewritten ? 9 : activeHeads);
        // ALT-D was pressed in each round, yet the working value must survive on all four menus.
        EXPECT_EQ(p.drive.parameters.cylinders(), 999);
        bool screenChanged = false;
        for (unsigned r = 0; r < 25; ++r) screenChanged |= row(r) != before[r];
        EXPECT_EQ(screenChanged, c.countsShown);
        EXPECT_EQ(machine.cursor().row, cursor.row) << "the cursor back on the item";
        EXPECT_EQ(machine.cursor().column, cursor.column);
        // The working parameters go back to the saved ones and are made active again, so 9 heads
        // and 999 cylinders do not leak into the next case.
        p.drive.parameters = p.drive.savedParameters;
        makeParametersActive(p);
    }
}

TEST_F(MenuSelector, ParameterScreenFunctionKeysMoveTheHighlightAndOpenTheEntryLine) {
    struct Case {
        std::string_view key;
        std::uint8_t item;
    };
    // The shifted keys continue the numbering: S-F1 is item 10 and S-F4 item 13, the last, which
    // UP from item 0 also reaches. "F4 F2" opens the entry line and leaves it again, and F6 with
    // four UPs goes from item 5 to 1, crossing from entry items to plain ones.
    const Case cases[] = {{"F1", 0},   {"F2", 1},    {"F3", 2},    {"F4", 3},    {"F5", 4},
                          {"F8", 7},   {"F10", 9},   {"S-F1", 10}, {"S-F2", 11}, {"S-F4", 13},
                          {"UP", 13},  {"DOWN", 1},   {"F4 F2", 1}, {"F6 UP UP UP UP", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        open(PARAMETER_MENU, PARAMETERS, 0);
        // Still scanning afterwards: the F-keys never return on this screen.
        EXPECT_FALSE(select(c.key));
        EXPECT_EQ(p.ui.menu.currentItem, c.item);
        expectHighlight(c.item);
        // Items 0 to 2, which are F1 to F3, take no typed value, so the prompt's place must be
        // blank for them.
        const bool entry = c.item >= 3;
        EXPECT_EQ(machine.text(22, 7, ENTER_DATA.size()),
                  entry ? std::string(ENTER_DATA) : std::string(ENTER_DATA.size(), ' '));
        if (entry) {
            EXPECT_EQ(machine.cursor().row, 22);
            EXPECT_EQ(machine.cursor().column, 20);
        }
        // While the cursor waits on the entry line, the selector keeps the item's own position:
        // row 4 plus the item, column 7.
        EXPECT_EQ(p.ui.selector.savedRow, 4 + c.item);
        EXPECT_EQ(p.ui.selector.savedColumn, 7);
    }
}

TEST_F(MenuSelector, ParameterScreenEntryLineTakesNumbersForTheHighlightedItem) {
    struct Case {
        std::string_view keys;  // from F1 highlighted; ESC ends each
        std::uint8_t current;
        std::uint16_t interleave;
        std::uint8_t retriesDisabled;
    };
    // Read before the loop as the baseline, both to reset each case and to recognise a value that
    // was left unchanged.
    const std::uint16_t interleave = p.drive.parameters.interleave();
    const std::uint8_t retries = p.drive.parameters.retriesDisabled();
    // RET on F2 switches this flag, so one RET gives the opposite of the start and a second one
    // restores it.
    const auto otherRetries = static_cast<std::uint8_t>(retries == 0 ? 1 : 0);
    // In F8 "4" DOWN DOWN the first DOWN ends the number and the second moves from item 7 to 8. In
    // F10 UP UP "5" the highlight goes from 9 to 7, so the 5 becomes the interleave. A refused 99
    // and the six digits of 000004 leave the old interleave in place.
    const Case cases[] = {
        {R"(F8 "4" RET ESC)", 7, 4, retries},
        {R"(F8 "4" RET "5" RET ESC)", 7, 5, retries},     // the prompt stays for more values
        {R"(F8 "4" DOWN ESC)", 7, 4, retries},           // the ending Down does not move
        {R"(F8 "4" DOWN DOWN ESC)", 8, 4, retries},
        {R"(F8 "99" RET ESC)", 7, interleave, retries},  // refused by the item's rule
        {R"(F8 "000004" ESC)", 7, interleave, retries},  // six digits
        {R"(F8 "x" "H" RET F8 HOME END "2" RET ESC)", 7, 2, retries},
        {R"(F8 F2 "4" RET ESC)", 1, interleave, otherRetries},  // digits on F1 to F3 do nothing
        {"F2 RET ESC", 1, interleave, otherRetries},
        {"F2 RET RET ESC", 1, interleave, retries},
        {R"(F10 UP UP "5" RET ESC)", 7, 5, retries},     // back onto F8's entry line
        {R"(F8 ALT-C ALT-X "6" RET ESC)", 7, 6, retries},  // the entry line stays open
        {"F2 HOME PGDN RET ESC", 1, interleave, otherRetries},  // pad keys on F1 to F3 do nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys);
        // Both values are reset before the menu is opened, because the previous case may have
        // changed them.
        p.drive.parameters.setInterleave(interleave);
        p.drive.parameters.setRetriesDisabled(retries);
        open(PARAMETER_MENU, PARAMETERS, 0);
        ASSERT_TRUE(select(c.keys));
        EXPECT_EQ(p.ui.selectorResult.key, 0x1B);
        EXPECT_EQ(p.ui.menu.currentItem, c.current);
        EXPECT_EQ(p.drive.parameters.interleave(), c.interleave);
        EXPECT_EQ(p.drive.parameters.retriesDisabled(), c.retriesDisabled);
        expectHighlight(c.current);
        // The prompt again after every value, the digits typed gone; no prompt on F1 to F3.
        EXPECT_EQ(machine.text(22, 7, 20),
                  c.current >= 3 ? std::string(ENTER_DATA) + std::string(7, ' ') : std::string(20, ' '));
    }
}

TEST_F(MenuSelector, ParameterScreenHotKeysWorkInTheListAndOnTheEntryLine) {
    // A copy taken before any key is pressed, so the comparison does not depend on what later
    // happens to the saved parameters.
    const DriveParameters started = p.drive.savedParameters;
    struct Case {
        std::string_view keys;
        bool quickTest;
    };
    // The first two cases change a value and press ALT-D, once with the entry line open and once
    // after F2 has closed it. ALT-T once turns the quick test on; twice turns it off again.
    const Case cases[] = {
        {R"(F10 "100" RET ALT-D ESC)", false},  // Alt-D on the entry line
        {R"(F10 "100" RET F2 ALT-D ESC)", false},
        {"F8 ALT-T ESC", true},
        {"F2 ALT-T ALT-T ESC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys);
        // Starts from off in each case, since ALT-T switches the state instead of setting it.
        p.drive.quickTest.on = false;
        open(PARAMETER_MENU, PARAMETERS, 0);
        ASSERT_TRUE(select(c.keys));
        EXPECT_EQ(p.ui.selectorResult.key, 0x1B);
        EXPECT_EQ(p.drive.parameters.cylinders(), started.cylinders());
        EXPECT_EQ(p.drive.quickTest.on, c.quickTest);
    }
}

TEST_F(MenuSelector, ParameterScreenReturnsAtOnceWhenADriveLogPromptDisturbedTheScreen) {
    // With drive logs on and none on the disk, the log is created and its prompt fills the screen;
    // RET twice skips the identification.
    const std::string_view sequences[] = {"ALT-D RET RET", "RET RET RET"};
    for (const std::string_view keys : sequences) {
        SCOPED_TRACE(testing::Message() << "keys " << keys);
        // A new machine for each sequence, because the log created in the first round would still
        // be on its disk in the second and no prompt would come up.
        TestMachine fresh;
        Program program(fresh.platform());
        // The fixture's screen state and colours are carried over, as this program did not go
        // through the fixture's own set-up.
        program.ui.screen = p.ui.screen;
        program.ui.colours = p.ui.colours;
        {
            const StartupTablesTakeOver takeOver(program);
            loadStartupParameters(program);
        }
        // Switched on after the start-up parameters are loaded and the take-over has ended.
        program.data.driveLogActive = true;
        program.core.activeFunction = PARAMETERS;
        setMenu(program, PARAMETER_MENU);
        program.ui.menu.currentItem = 0;
        drawMenu(program);
        fresh.type(keys);
        // If the selector went on scanning it would run out of keys and throw, which this reports
        // as a failure.
        ASSERT_NO_THROW(runParameterSelector(program, PARAMETER_SCREEN_LOG_STEPS)) << "still waiting for a key";
        EXPECT_TRUE(program.ui.selectorResult.screenDisturbed);
    }
}

}  // namespace
}  // namespace korvel
