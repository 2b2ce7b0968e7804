// The ENTER BAD TRACK DATA screen: its layout, the checks of a typed entry, the 70-entry limit,
// F1/F2/F3, Escape and the empty Return.
#include <gtest/gtest.h>

#include <string>

#include "data/bad_track_screen.h"
#include "data/data_rig.h"
#include "support/screen_checks.h"

namespace korvel::testing {
namespace {

// Runs the screen as the main menu does, with the key script; the script must end the screen.
void run(DataRig& rig, const std::string& script) { rig.runScreen(MainMenuItem::BAD_TRACK_DATA, runBadTrackScreen, script); }

TEST(BadTrackScreen, LayoutShowsIdentificationNameHeadingsAndList) {
    DataRig rig;
    const std::string id = identificationBytes("MODEL-77", "SERIAL-123456", "3/7/1999");
    std::copy(id.begin(), id.end(), rig.p.data.badTrackImage.bytes.begin());
    const std::string_view name = "B:LONGNAME.BTK";
    std::copy(name.begin(), name.end(), rig.p.data.badTrackFileName.begin());
    rig.setEntries({{"3", "120"}});
    run(rig, "ESC");

    struct Case { unsigned row, column; std::string text; std::uint8_t attribute; };
    const std::uint8_t normal = TEST_COLOURS.normalText;
    const std::uint8_t label = TEST_COLOURS.label;
    const Case cases[] = {
        {0, 22, "ENTER BAD TRACK DATA", normal},
        {0, 52, "DATE OF CREATION", label},
        {1, 55, "3/7/1999  ", normal},
        {3, 5, "  FILENAME  ", label},
        {3, 55, "MODEL NO.", label},
        {4, 5, "B:LONGNAME.BTK ", normal},
        {4, 52, "MODEL-77  ", normal},
        {5, 55, "SERIAL NO.", label},
        {6, 52, "SERIAL-123456 ", normal},
        {3, 22, "F1    ENTER DATA", TEST_COLOURS.highlight},
        {4, 22, "F2    CLEAR VALUES", normal},
        {5, 22, "F3    ADD DATA", normal},
        {7, 12, "ENTER HEAD/CYLINDER DATA (HD,CYL) :", normal},
        {9, 25, "CURRENT DATA", normal},
        {11, 4, "HD  CYL", normal},
        {11, 64, "HD  CYL", normal},
        {12, 64, std::string(7, '\xC4'), normal},
        {13, 4, "3  120", normal},
        {24, 6, "\x18\x19 to scan.  F1-F3 or RET to select option.  ESC-exit.  H-help.", normal},
    };
    for (const Case& c : cases) expectText(rig.machine, c.row, c.column, c.text, c.attribute, Blanks::ANY_ATTRIBUTE);
}

TEST(BadTrackScreen, FileNameShowsAtMostFifteenCharacters) {
    DataRig rig;
    const std::string_view name = "B:ABCDEFGH\\SUB\\NAME.BTK";
    std::copy(name.begin(), name.end(), rig.p.data.badTrackFileName.begin());
    run(rig, "ESC");
    EXPECT_EQ(rig.text(4, 5, 15), "B:ABCDEFGH\\SUB\\");
    EXPECT_EQ(rig.text(4, 21, 1), " ");  // inside the menu box, where "NAME" would go on
}

TEST(BadTrackScreen, TypedEntriesAreCheckedAndStoredAsTyped) {
    struct Case {
        std::string typed;
        std::uint16_t heads, cylinders;
        std::optional<std::string> slot;  // nullopt: rejected
    };
    const Case cases[] = {
        {"3,120", 4, 615, entryBytes("3", "120")},
        {"03,5", 4, 615, entryBytes("03", "5")},
        {"0,0", 4, 615, entryBytes("0", "0")},
        {",5", 4, 615, std::nullopt},
        {"5,", 16, 615, std::nullopt},
        {"5", 16, 615, std::nullopt},
        {"a,5", 16, 615, std::nullopt},
        {"5,5a", 16, 615, std::nullopt},
        {"5, 5", 16, 615, std::nullopt},
        {"5,,5", 16, 615, std::nullopt},
        {"123,45", 16, 615, entryBytes("12", "45")},
        {"123,45", 12, 615, std::nullopt},
        {"4,10", 4, 615, std::nullopt},
        {"3,10", 4, 615, entryBytes("3", "10")},
        {"0,615", 4, 615, std::nullopt},
        {"0,614", 4, 615, entryBytes("0", "614")},
        {"0,123456", 4, 20000, entryBytes("0", "12345")},
        {"0,123456", 4, 12345, std::nullopt},
        {"0,65536", 4, 65535, std::nullopt},
        {"99999,1", 99, 615, std::nullopt},  // judged as head 99
        {"99999,1", 100, 615, entryBytes("99", "1")},
    };
    for (const Case& c : cases) {
        DataRig rig;
        rig.p.drive.parameters.setHeads(c.heads);
        rig.p.drive.parameters.setCylinders(c.cylinders);
        run(rig, "F1 \"" + c.typed + "\" RET ESC");
        if (c.slot) {
            EXPECT_EQ(rig.slot(0), *c.slot) << c.typed;
            EXPECT_EQ(rig.list()[11], '\xFF') << c.typed;
            EXPECT_EQ(rig.p.data.badTrackCount, 1) << c.typed;
        } else {
            EXPECT_EQ(rig.list()[0], '\xFF') << c.typed;
            EXPECT_EQ(rig.p.data.badTrackCount, 0) << c.typed;
        }
    }
}

TEST(BadTrackScreen, AcceptedEntryShowsAtItsPlaceAndTheFieldIsCleared) {
    DataRig rig;
    run(rig, "F1 \"3,120\" RET \"2,8\" RET \"x\" ESC");
    EXPECT_EQ(rig.text(13, 4, 8), "3  120  ");
    EXPECT_EQ(rig.text(14, 4, 8), "2  8    ");
    EXPECT_EQ(rig.machine.attribute(13, 7), TEST_COLOURS.normalText);
    // The field holds only what was typed after the last entry.
    EXPECT_EQ(rig.text(7, 48, 10), "x         ");
}

TEST(BadTrackScreen, SeventyEntriesFillTheColumnsAndTheSeventyFirstIsDiscarded) {
    DataRig rig;
    std::string script = "F1";
    for (int i = 0; i < 70; ++i) script += " \"" + std::to_string(i % 4) + "," + std::to_string(i) + "\" RET";
    script += " \"1,600\" RET ESC";
    run(rig, script);
    EXPECT_EQ(rig.p.data.badTrackCount, 70);
    EXPECT_EQ(rig.slot(10), entryBytes("2", "10"));
    EXPECT_EQ(rig.slot(69), entryBytes("1", "69"));
    EXPECT_EQ(rig.list()[770], '\xFF');
    EXPECT_EQ(rig.list().substr(771, 10), std::string(10, ' '));
    EXPECT_EQ(rig.text(13, 14, 6), "2  10 ");  // entry 10
    EXPECT_EQ(rig.text(22, 64, 6), "1  69 ");  // entry 69
    EXPECT_EQ(rig.list().find("600"), std::string::npos);
}

TEST(BadTrackScreen, AddDataOnAFullListStaysInTheMenu) {
    DataRig rig;
    for (int i = 0; i < 70; ++i) rig.p.data.badTrackList()[i * 11] = '1';
    rig.p.data.badTrackList()[770] = LIST_END_MARK;
    const std::string full = rig.list();
    // F3 does nothing; the typed text goes to the selector, which ignores it; ESC leaves.
    run(rig, "F3 \"1,1\" RET ESC");
    EXPECT_EQ(rig.list(), full);
}

TEST(BadTrackScreen, ClearingAndAddingFromTheMenu) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> slots;  // the list afterwards
    };
    const Case cases[] = {
        // F1 clears the list and the screen area, then takes entries from slot 0.
        {"F1 clears then enters", "F1 \"2,2\" RET ESC", {entryBytes("2", "2")}},
        // F2 clears and stays in the menu: F3 then adds at slot 0.
        {"F2 clears and stays", "F2 F3 \"3,3\" RET ESC", {entryBytes("3", "3")}},
        // F3 adds behind the entries already there.
        {"F3 adds", "F3 \"3,4\" RET ESC", {entryBytes("1", "1"), entryBytes("0", "9"), entryBytes("3", "4")}},
        // Return on an empty field goes back to the menu (F2 then acts); Escape leaves from there.
        {"empty Return to the menu", "F3 RET F2 ESC", {}},
        // Escape in the entry field leaves the screen at once: the F2 after it is never read.
        {"Escape leaves at once", "F3 ESC F2", {entryBytes("1", "1"), entryBytes("0", "9")}},
    };
    for (const Case& c : cases) {
        DataRig rig;
        rig.setEntries({{"1", "1"}, {"0", "9"}});
        run(rig, c.script);
        for (std::size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(rig.slot(i), c.slots[i]) << c.name;
        EXPECT_EQ(rig.list()[c.slots.size() * 11], '\xFF') << c.name;
        if (c.slots.size() < 2) {
            EXPECT_EQ(rig.text(14, 0, 80), std::string(80, ' ')) << c.name;
            EXPECT_EQ(rig.machine.attribute(14, 0), TEST_COLOURS.blank) << c.name;
        }
    }
}

TEST(BadTrackScreen, ListWithABlankThirdHeadCountsTwo) {
    DataRig rig;
    rig.setEntries({{"1", "1"}, {"2", "2"}, {"", "3"}, {"4", "4"}});
    run(rig, "F3 \"3,33\" RET ESC");
    EXPECT_EQ(rig.slot(2), entryBytes("3", "33"));
    EXPECT_EQ(rig.list()[33], '\xFF');
    EXPECT_EQ(rig.p.data.badTrackCount, 3);
    EXPECT_EQ(rig.text(15, 4, 6), "3  33 ");
    EXPECT_EQ(rig.text(16, 4, 6), "      ");
}

TEST(BadTrackScreen, AnyKeysKeepTheRecordsInBounds) {
    // Extended keys, long texts and control bytes in the field: nothing but checked entries lands.
    DataRig rig;
    run(rig, "F1 \"1234567890123\" RET F1 F10 UP \"9,9\" RET HOME END \"\x01,\x7f\" RET \"1,1\" RET ESC");
    EXPECT_LE(rig.p.data.badTrackCount, 70);
    EXPECT_EQ(rig.slot(0).substr(2, 2), "\r\n");
    EXPECT_EQ(rig.list().substr(898), "\r\n");
}

}  // namespace
}  // namespace korvel::testing
